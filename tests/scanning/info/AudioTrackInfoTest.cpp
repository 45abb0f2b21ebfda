/*
 * Reads tags and track data back from audio files the tests make themselves: an Ogg file encoded
 * by real tools, and CD track files assembled byte by byte. The readers turn a file into name and
 * value lines. The track reader also enters each track in the scanning parameters, so tests pass
 * one parameter object through several calls to fill its table and a fresh one where the table
 * must stay empty. The last test covers the time and text helpers.
 */
#include "InfoTestUtil.h"
#include "scanning/info/FileInfoReaders.h"
#include "scanning/info/InfoText.h"
#include "support/TestSupport.h"

#include <QtEndian>
#include <gtest/gtest.h>

using namespace quorbis;

namespace {

TEST(OggInfoTest, CommentsOfAFileMadeByOggenc)
{
    const QString folder = TestSupport::NewFolder(QStringLiteral("ogg"));
    const QString wav = folder + QStringLiteral("/tone.wav");
    const QString ogg = folder + QStringLiteral("/tone.ogg");
    ASSERT_EQ(TestSupport::Run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("22050"), QStringLiteral("-b"), QStringLiteral("16"), wav,
                                                        QStringLiteral("synth"), QStringLiteral("1"), QStringLiteral("sine"), QStringLiteral("440")}),
              0);
    ASSERT_EQ(TestSupport::Run(QStringLiteral("oggenc"), {QStringLiteral("-Q"), QStringLiteral("-c"), QStringLiteral("TITLE=Mädchen"),
                                                           QStringLiteral("-c"), QStringLiteral("artist=Band = One"),
                                                           QStringLiteral("-o"), ogg, wav}),
              0);
    const QList<PropertyLine> lines = InfoTest::Run(ReadOGGInfo, ogg);
    EXPECT_EQ(InfoTest::Value(lines, QStringLiteral("Title")), QStringLiteral("Mädchen"));
    // Only the first equals sign splits name from value, and the name's case in the file does not
    // matter.
    EXPECT_EQ(InfoTest::Value(lines, QStringLiteral("Artist")), QStringLiteral("Band = One"));

    // Cut inside the second comment: the first one stays.
    const QByteArray whole = TestSupport::ReadFile(ogg);
    const qsizetype artist = whole.indexOf("artist=");
    ASSERT_GT(artist, 0);
    // The length stored before the second comment is intact and now promises more bytes than the
    // file still has; just "art" is left of it.
    TestSupport::WriteFile(ogg, whole.left(artist + 3));
    const QList<PropertyLine> cut = InfoTest::Run(ReadOGGInfo, ogg);
    EXPECT_EQ(InfoTest::Value(cut, QStringLiteral("Title")), QStringLiteral("Mädchen"));
    EXPECT_EQ(InfoTest::Value(cut, QStringLiteral("Artist")), QStringLiteral("<none>"));
}

// A 44-byte track file.
QByteArray TrackFile(int track, std::uint32_t serial, QByteArray start, QByteArray length)
{
    // The sizes are those of a 44-byte file: 0x24 = 36 bytes follow the first 8, and 0x18 = 24
    // follow the first 20. That holds only if start and length have three bytes each. Arrays with
    // zeros need an explicit length, as a plain literal would end at the first one.
    QByteArray bytes = "RIFF";
    bytes += QByteArray("\x24\0\0\0", 4) + "CDDAfmt " + QByteArray("\x18\0\0\0", 4);
    bytes += QByteArray("\x01\0", 2);
    bytes += static_cast<char>(track);
    bytes += '\0';
    // Lowest byte first: 0x00AB12CD is stored as CD 12 AB 00 and must be read back as 00AB12CD.
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>(serial >> (8 * i));
    bytes += QByteArray(8, '\0') + start + '\0' + length + '\0';
    return bytes;
}

TEST(CdaInfoTest, TracksAreRecordedInOrder)
{
    const QString folder = TestSupport::NewFolder(QStringLiteral("cda"));
    TScanningParams params;
    // Start (frame, second, minute) and length of three tracks.
    const QByteArray times[3][2] = {{QByteArray("\x00\x02\x00", 3), QByteArray("\x10\x1E\x03", 3)},
                                    {QByteArray("\x10\x20\x03", 3), QByteArray("\x00\x00\x04", 3)},
                                    {QByteArray("\x10\x20\x07", 3), QByteArray("\x05\x3B\x3B", 3)}};
    for (int i = 0; i < 3; ++i) {
        const QString path = folder + QStringLiteral("/Track%1.cda").arg(i + 1);
        TestSupport::WriteFile(path, TrackFile(i + 1, 0x00AB12CD, times[i][0], times[i][1]));
        FilePtr file = TQORBFile::Acquire(100 + i);
        ReadCDATrack(path, *file, params);
        const QList<PropertyLine> lines = SplitProperties(file->Properties);
        EXPECT_EQ(InfoTest::Value(lines, QStringLiteral("Audio serial")), QStringLiteral("00AB12CD"));
        EXPECT_EQ(InfoTest::Value(lines, QStringLiteral("Track number")), QString::number(i + 1));
    }
    ASSERT_EQ(params.TrackCount, 3);
    // A second has 75 frames and a minute 4500. The first length, bytes 10 1E 03, is frame 16,
    // second 30, minute 3: 13500 + 2250 + 16 = 15766.
    EXPECT_EQ(params.TrackStart[0], 2 * 75);
    EXPECT_EQ(params.TrackLength[0], 3 * 4500 + 30 * 75 + 16);
    EXPECT_EQ(params.TrackStart[2], 7 * 4500 + 32 * 75 + 16);
    EXPECT_EQ(params.TrackEntry[1], 101);

    FilePtr last = TQORBFile::Acquire(1);
    ReadCDATrack(folder + QStringLiteral("/Track3.cda"), *last, params);
    // The length is 59 minutes, 59 seconds and 5 frames; the odd frames are dropped from the text.
    EXPECT_EQ(InfoTest::Value(SplitProperties(last->Properties), QStringLiteral("Track length")), TimeOfDayText(59 * 60 + 59));

    // A full table adds properties but records nothing more.
    params.TrackCount = 100;
    FilePtr extra = TQORBFile::Acquire(1);
    ReadCDATrack(folder + QStringLiteral("/Track1.cda"), *extra, params);
    EXPECT_EQ(params.TrackCount, 100);
    EXPECT_FALSE(extra->Properties.isEmpty());
}

TEST(CdaInfoTest, WrongLayoutShortFileOrPlaceGiveNothing)
{
    const QString folder = TestSupport::NewFolder(QStringLiteral("cda-bad"));
    QByteArray version2 = TrackFile(1, 1, QByteArray(3, '\0'), QByteArray(3, '\0'));
    version2[20] = 2;
    // The second case is one byte short; the third has the full 44 bytes but the wrong leading
    // tag.
    const QByteArray cases[] = {version2, TrackFile(1, 1, QByteArray(3, '\0'), QByteArray(3, '\0')).left(43),
                                QByteArray("RIFX") + QByteArray(40, '\0')};
    for (const QByteArray &bytes : cases) {
        TestSupport::WriteFile(folder + QStringLiteral("/t.cda"), bytes);
        TScanningParams params;
        FilePtr file = TQORBFile::Acquire(1);
        ReadCDATrack(folder + QStringLiteral("/t.cda"), *file, params);
        EXPECT_TRUE(file->Properties.isEmpty());
        EXPECT_EQ(params.TrackCount, 0);
    }
    // A good track file outside the root of an optical drive is not read at all.
    TestSupport::WriteFile(folder + QStringLiteral("/t.cda"), TrackFile(1, 1, QByteArray(3, '\0'), QByteArray(3, '\0')));
    EXPECT_TRUE(InfoTest::Run(ReadCDAInfo, folder + QStringLiteral("/t.cda")).isEmpty());
}

TEST(InfoTextTest, TimeOfDayIsTwentyFourHourAndWraps)
{
    // 86405 seconds are one day and five seconds, so the day falls away.
    EXPECT_EQ(TimeOfDayText(86400 + 5), TimeOfDayText(5));
    const QString afternoon = TimeOfDayText(13 * 3600 + 4 * 60 + 10);
    EXPECT_TRUE(afternoon.contains(QStringLiteral("13"))) << afternoon.toStdString();
    EXPECT_TRUE(afternoon.contains(QStringLiteral("04"))) << afternoon.toStdString();
    EXPECT_FALSE(afternoon.contains(QStringLiteral("PM"), Qt::CaseInsensitive));
    // Line breaks go without a space in their place, so A and B join.
    EXPECT_EQ(CleanText(QStringLiteral(" \tA\r\nB \n")), QStringLiteral("AB"));
}

} // namespace

/*
 * Feeds ReadMP3Info with hand-built tags and streams and with files made by sox, lame and id3v2,
 * then checks the properties by name, by order or as a whole list. Tag, Stream, SyncSafe,
 * Utf16Frame and Id3v2Tag put the bytes together, and ReadBytes writes them to a new folder and
 * runs the reader. Two sources of properties are told apart: the ID3v1 tag in the last 128 bytes
 * and the first MPEG frame header found from the front. The tests that run the tools need them
 * installed.
 */
#include "InfoTestUtil.h"
#include "scanning/info/FileInfoReaders.h"
#include "scanning/info/InfoText.h"
#include "shell/SettingsStore.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace quorbis;

namespace {

// A 128-byte ID3v1 tag.
QByteArray Tag(const QByteArray &title, const QByteArray &artist, char byte125, char byte126, unsigned char genre)
{
    // The fields add up to 3 + 30 + 30 + 30 + 4 + 28 + 3 = 128 bytes, which puts byte125 and
    // byte126 at those offsets. Title and artist are cut at 30 bytes, so a long text cannot shift
    // the fields behind it.
    QByteArray tag = "TAG";
    tag += title.leftJustified(30, '\0', true);
    tag += artist.leftJustified(30, '\0', true);
    tag += QByteArray("Album").leftJustified(30, '\0');
    tag += "1999";
    tag += QByteArray("Note").leftJustified(28, '\0');
    tag += byte125;
    tag += byte126;
    tag += static_cast<char>(genre);
    return tag;
}

// size bytes of an MPEG stream starting with the 4-byte header, zero-filled.
QByteArray Stream(std::uint32_t header, qsizetype size)
{
    QByteArray bytes(size, '\0');
    // The header goes in with its highest byte first, so 0xFFFB9000 becomes FF FB 90 00.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(header >> (24 - 8 * i));
    return bytes;
}

QList<PropertyLine> ReadBytes(const QByteArray &bytes)
{
    // Each call gets a folder of its own, so several calls in one test do not share a song.
    const QString path = TestSupport::NewFolder(QStringLiteral("mp3")) + QStringLiteral("/song.MP3");
    TestSupport::WriteFile(path, bytes);
    return InfoTest::Run(ReadMP3Info, path);
}

TEST(Mp3InfoTest, Id3v1VersionsGenresAndBlankFields)
{
    // Byte 125 decides the version: zero followed by a non-zero byte 126 means ID3v1.1 with a
    // track, as in the first case with track 7. In the third case byte 125 is 'x', so the 7
    // belongs to the comment and no Track is listed. Genre 255 names no genre, and an artist of
    // spaces alone is left out.
    struct Case {
        const char *label;
        QByteArray tag;
        const char *names;
        const char *genre;
    } cases[] = {
        {"1.1 with track", Tag("Word  \0\0", "Band", 0, 7, 17),
         "Title,Artist,Album,Year,Genre,Comment,Track,Version", "Rock"},
        {"1.0", Tag("Word", "Band", 0, 0, 146), "Title,Artist,Album,Year,Genre,Comment,Version", "Synthpop"},
        {"genre 255, blank artist", Tag("Word", "      ", 'x', 7, 255), "Title,Album,Year,Comment,Version", "<none>"},
    };
    for (const Case &c : cases) {
        // The filler of 0x01 bytes holds no frame sync, so only the tag at the end can give
        // properties. The names are compared as one joined text, which checks their order and that
        // nothing else was added.
        const QList<PropertyLine> lines = ReadBytes(QByteArray(200, '\x01') + c.tag);
        EXPECT_EQ(InfoTest::Names(lines).join(QLatin1Char(',')), QString::fromLatin1(c.names)) << c.label;
        EXPECT_EQ(InfoTest::Value(lines, QStringLiteral("Title")), QStringLiteral("Word")) << c.label;
        EXPECT_EQ(InfoTest::Value(lines, QStringLiteral("Genre")), QString::fromLatin1(c.genre)) << c.label;
    }
    // Here the file is the tag and nothing else, 128 bytes in all.
    const QList<PropertyLine> v11 = ReadBytes(Tag("Word", "Band", 0, 7, 17));
    EXPECT_EQ(InfoTest::Value(v11, QStringLiteral("Track")), QStringLiteral("7"));
    EXPECT_EQ(InfoTest::Value(v11, QStringLiteral("Version")), QStringLiteral("1.1"));
    EXPECT_EQ(InfoTest::Value(v11, QStringLiteral("Comment")), QStringLiteral("Note"));
}

TEST(Mp3InfoTest, Id3v1TextsFollowTheCodePageSetting)
{
    // Byte E9 is "é" in the Western code page, which is what the reader uses while the setting is
    // absent.
    EXPECT_EQ(InfoTest::Value(ReadBytes(Tag("Caf\xE9", "B", 0, 0, 0)), QStringLiteral("Title")), QStringLiteral("Café"));
    // In CP1251 the bytes C4 E0 are "Да". The reader has to look the setting up on each run, since
    // it changes between two reads in one process.
    SettingsStore(QStringLiteral("Scanner")).WriteString(QStringLiteral("ID3v1CodePage"), QStringLiteral("CP1251"));
    EXPECT_EQ(InfoTest::Value(ReadBytes(Tag("\xC4\xE0", "B", 0, 0, 0)), QStringLiteral("Title")), QStringLiteral("Да"));
    // The setting outlives this test, so it is removed to give later tests the default code page
    // again.
    SettingsStore(QStringLiteral("Scanner")).Remove(QStringLiteral("ID3v1CodePage"));
}

TEST(Mp3InfoTest, ConstantBitrateStreamWithoutXing)
{
    // MPEG 1 Layer III, no CRC, 128 kbit/s, 44100 Hz, stereo.
    const QList<PropertyLine> lines = ReadBytes(Stream(0xFFFB9000, 4000000));
    // A frame takes 144 * 128000 / 44100 = 417.96 bytes, and 4000000 / 417.96 gives 9570 whole
    // frames. At 1152 samples each they last 249.99 seconds, which is shown as 250.
    EXPECT_EQ(InfoTest::Value(lines, QStringLiteral("MP3 Frames")), QStringLiteral("9570"));
    EXPECT_EQ(InfoTest::Value(lines, QStringLiteral("MP3 Bitrate")), QStringLiteral("128 kbps"));
    EXPECT_EQ(InfoTest::Value(lines, QStringLiteral("MP3 Sample")), QStringLiteral("44100 sps"));
    EXPECT_EQ(InfoTest::Value(lines, QStringLiteral("MP3 Length")), TimeOfDayText(250));
    EXPECT_EQ(InfoTest::Value(lines, QStringLiteral("MP3 CRC")), QStringLiteral("off"));
    EXPECT_EQ(InfoTest::Value(lines, QStringLiteral("MP3 VBR")), QStringLiteral("<none>"));
    // With no ID3v1 tag the list starts and ends with frame properties.
    EXPECT_EQ(InfoTest::Names(lines).first(), QStringLiteral("MP3 Length"));
    EXPECT_EQ(InfoTest::Names(lines).last(), QStringLiteral("MP3 Emphasis"));
}

TEST(Mp3InfoTest, HeaderFieldsAndSearch)
{
    // MPEG 2.5 at sample-rate index 2 with the protection bit clear, after 1000 bytes
    // of garbage; layer III 8 kbit/s mono.
    QByteArray bytes = QByteArray(1000, 'x') + Stream(0xFFE218C0, 20000);
    // In FF E2 18 C0 the version bits are 00 for MPEG 2.5 and the low bit of E2 is clear, so a CRC
    // follows. 18 holds bitrate index 1 and sample-rate index 2, and C0 is mono. The 'x' bytes in
    // front contain no FF, so the search cannot stop early.
    const QList<PropertyLine> lines = ReadBytes(bytes);
    EXPECT_EQ(InfoTest::Value(lines, QStringLiteral("MP3 Sample")), QStringLiteral("8000 sps"));
    EXPECT_EQ(InfoTest::Value(lines, QStringLiteral("MP3 Version")), QStringLiteral("mpeg 2.5"));
    EXPECT_EQ(InfoTest::Value(lines, QStringLiteral("MP3 CRC")), QStringLiteral("on"));
    EXPECT_EQ(InfoTest::Value(lines, QStringLiteral("MP3 Mode")), QStringLiteral("mono"));
    // Index 0 of MPEG 2.5 gives 11025 Hz.
    EXPECT_EQ(InfoTest::Value(ReadBytes(Stream(0xFFE310C0, 20000)), QStringLiteral("MP3 Sample")),
              QStringLiteral("11025 sps"));
    // 16385 bytes or fewer: no frame properties.
    EXPECT_TRUE(ReadBytes(Stream(0xFFFB9000, 16385)).isEmpty());
}

TEST(Mp3InfoTest, XingFrameCountAndZeroCountGuard)
{
    // One million bytes over 1000 frames give another bitrate than the 128 kbit/s of the header,
    // so the result shows which source was used.
    QByteArray bytes = Stream(0xFFFB9000, 1000000);
    // For MPEG 1 stereo the Xing mark follows the 4 header bytes and 32 bytes of side information,
    // at offset 36. Behind it come the flags, where 1 means that a frame count is present, and the
    // count 000003E8. The length 12 is passed because the literal contains zero bytes.
    bytes.replace(4 + 32, 12, QByteArray("Xing\0\0\0\x01\0\0\x03\xE8", 12)); // 1000 frames
    QList<PropertyLine> lines = ReadBytes(bytes);
    EXPECT_EQ(InfoTest::Value(lines, QStringLiteral("MP3 VBR")), QStringLiteral("Yes"));
    EXPECT_EQ(InfoTest::Value(lines, QStringLiteral("MP3 Frames")), QStringLiteral("1000"));
    EXPECT_EQ(InfoTest::Value(lines, QStringLiteral("MP3 Bitrate")), QStringLiteral("306 kbps")); // 1e6/1000*44100/144000
    // Only the count at offset 44 is cleared, while the mark and its flag stay. A count of zero
    // cannot serve as a divisor, so the reader falls back to the constant bitrate of the header.
    bytes.replace(4 + 32 + 8, 4, QByteArray(4, '\0'));
    lines = ReadBytes(bytes);
    EXPECT_EQ(InfoTest::Value(lines, QStringLiteral("MP3 VBR")), QStringLiteral("<none>"));
    EXPECT_EQ(InfoTest::Value(lines, QStringLiteral("MP3 Bitrate")), QStringLiteral("128 kbps"));
}

TEST(Mp3InfoTest, FileMadeByLameWithId3v2AndId3v1)
{
    const QString folder = TestSupport::NewFolder(QStringLiteral("lame"));
    const QString mp3 = folder + QStringLiteral("/tone.mp3");
    // The steps are ASSERTs since each tool reads the file that the one before it wrote.
    ASSERT_EQ(TestSupport::Run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                                        QStringLiteral("-c"), QStringLiteral("2"), folder + QStringLiteral("/tone.wav"),
                                                        QStringLiteral("synth"), QStringLiteral("3"), QStringLiteral("sine"), QStringLiteral("440")}),
              0);
    ASSERT_EQ(TestSupport::Run(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"),
                                                         QStringLiteral("--cbr"), folder + QStringLiteral("/tone.wav"), mp3}),
              0);
    // The id3v2 tool writes an ID3v1 tag at the end besides the ID3v2 tag in front. The texts
    // checked below come from the one at the end, as the cut file shows by losing its title.
    ASSERT_EQ(TestSupport::Run(QStringLiteral("id3v2"), {QStringLiteral("-t"), QStringLiteral("Sine"), QStringLiteral("-a"),
                                                          QStringLiteral("Lab"), QStringLiteral("-T"), QStringLiteral("3"),
                                                          QStringLiteral("-g"), QStringLiteral("17"), mp3}),
              0);
    const QList<PropertyLine> lines = InfoTest::Run(ReadMP3Info, mp3);
    EXPECT_EQ(InfoTest::Value(lines, QStringLiteral("Title")), QStringLiteral("Sine"));
    EXPECT_EQ(InfoTest::Value(lines, QStringLiteral("Artist")), QStringLiteral("Lab"));
    EXPECT_EQ(InfoTest::Value(lines, QStringLiteral("Track")), QStringLiteral("3"));
    EXPECT_EQ(InfoTest::Value(lines, QStringLiteral("Genre")), QStringLiteral("Rock"));
    // The ID3v2 tag in front is passed over by the header search.
    EXPECT_EQ(InfoTest::Value(lines, QStringLiteral("MP3 Bitrate")), QStringLiteral("128 kbps"));
    EXPECT_EQ(InfoTest::Value(lines, QStringLiteral("MP3 Sample")), QStringLiteral("44100 sps"));
    EXPECT_EQ(InfoTest::Value(lines, QStringLiteral("MP3 Layer")), QStringLiteral("layer III"));

    // Cut short: the tag is gone, the header still reads; cut to 100 bytes: nothing.
    const QByteArray whole = TestSupport::ReadFile(mp3);
    // Three seconds at 128 kbit/s are about 48000 bytes. The first 30000 lose the ID3v1 tag but
    // are still more than the 16385 bytes below which no frame is reported.
    TestSupport::WriteFile(mp3, whole.left(30000));
    EXPECT_EQ(InfoTest::Value(InfoTest::Run(ReadMP3Info, mp3), QStringLiteral("Title")), QStringLiteral("<none>"));
    // 100 bytes are too few even for an ID3v1 tag.
    TestSupport::WriteFile(mp3, whole.left(100));
    EXPECT_TRUE(InfoTest::Run(ReadMP3Info, mp3).isEmpty());
}

// The four bytes of a 28-bit ID3v2 size, seven bits a byte.
QByteArray SyncSafe(qsizetype size)
{
    // The top bit of each byte stays clear, so a size cannot be mistaken for a frame sync. 134 is
    // 1 * 128 + 6 and becomes 00 00 01 06. Sizes of 2^28 and more do not fit.
    QByteArray bytes;
    for (int shift = 21; shift >= 0; shift -= 7)
        bytes += static_cast<char>((size >> shift) & 0x7F);
    return bytes;
}

// An ID3v2.3 text frame in UTF-16 with a byte-order mark: FF FE, then the text. A
// text starting with "T" reads FF FE 54 00, a valid-looking Layer I frame header.
QByteArray Utf16Frame(const char *id, const QString &text)
{
    // The leading 01 is the encoding byte for UTF-16 with a byte-order mark, and FF FE announces
    // the low byte first, the order in which the loop appends. The length is given because a text
    // with zero bytes follows.
    QByteArray data("\x01\xFF\xFE", 3);
    for (const QChar c : text)
        data += QByteArray(1, static_cast<char>(c.unicode() & 0xFF)) + static_cast<char>(c.unicode() >> 8);
    data += QByteArray(2, '\0');
    // The size counts the encoding byte, the mark, the text and its two-byte end, but not the ten
    // bytes of frame header. "Tönende Grüße" has 13 characters and gives 3 + 26 + 2 = 31. Below
    // 128 a plain and a seven-bit size are the same bytes, so the frame also fits a v2.4 tag.
    const auto size = static_cast<std::uint32_t>(data.size());
    QByteArray frame(id);
    for (int shift = 24; shift >= 0; shift -= 8)
        frame += static_cast<char>((size >> shift) & 0xFF);
    return frame + QByteArray(2, '\0') + data;
}

// A tag of version major holding frames and padding; a v2.4 tag may carry the
// footer, a copy of the header under "3DI".
QByteArray Id3v2Tag(char major, const QByteArray &frames, bool footer = false)
{
    // The 64 zero bytes are padding that counts towards the tag size, so a reader that goes by the
    // frames alone would stop short of the audio.
    const QByteArray body = frames + QByteArray(64, '\0');
    // The size covers frames and padding only. With a footer, flag 0x10, the audio starts ten
    // bytes later than header and size say.
    const QByteArray fields = QByteArray(1, major) + '\0' + (footer ? '\x10' : '\0') + SyncSafe(body.size());
    return "ID3" + fields + body + (footer ? "3DI" + fields : QByteArray());
}

TEST(Mp3InfoTest, Id3v2TagsInFrontArePassedOverByTheirSize)
{
    const QString folder = TestSupport::NewFolder(QStringLiteral("id3v2"));
    const QString wav = folder + QStringLiteral("/tone.wav");
    const QString plain = folder + QStringLiteral("/plain.mp3");
    ASSERT_EQ(TestSupport::Run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                                        QStringLiteral("-c"), QStringLiteral("2"), wav, QStringLiteral("synth"),
                                                        QStringLiteral("2"), QStringLiteral("sine"), QStringLiteral("440")}),
              0);
    ASSERT_EQ(TestSupport::Run(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("192"),
                                                         QStringLiteral("--cbr"), wav, plain}),
              0);
    const QByteArray audio = TestSupport::ReadFile(plain);
    // The plain file sets the standard for the tagged ones. The two ASSERTs below make sure that
    // it was read as real Layer III audio, since two equally wrong lists would compare equal too.
    const QList<PropertyLine> untagged = InfoTest::Run(ReadMP3Info, plain);
    ASSERT_EQ(InfoTest::Value(untagged, QStringLiteral("MP3 Layer")), QStringLiteral("layer III"));
    ASSERT_EQ(InfoTest::Value(untagged, QStringLiteral("MP3 Bitrate")), QStringLiteral("192 kbps"));

    const QByteArray title = Utf16Frame("TIT2", QStringLiteral("Tönende Grüße"));
    const QByteArray artist = Utf16Frame("TPE1", QStringLiteral("Talvern"));
    // The cases cover a false sync inside the texts, the ten extra bytes of a footer, and a second
    // tag that starts where the first one ends.
    const struct {
        const char *label;
        QByteArray tags;
    } cases[] = {
        {"v2.3 with UTF-16 texts", Id3v2Tag(3, title + artist)},
        {"v2.4 with a footer", Id3v2Tag(4, title, true)},
        {"two tags one after the other", Id3v2Tag(3, title) + Id3v2Tag(3, artist)},
    };
    for (const auto &c : cases) {
        const QString tagged = folder + QStringLiteral("/tagged.mp3");
        // Only the bytes in front differ from the plain file. Comparing whole lists means that the
        // tags may neither change the frame count or length nor add a line of their own.
        TestSupport::WriteFile(tagged, c.tags + audio);
        // The tags are no audio: every frame property equals the untagged file's.
        EXPECT_EQ(InfoTest::Run(ReadMP3Info, tagged), untagged) << c.label;
    }
}

} // namespace

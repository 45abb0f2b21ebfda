/*
 * Describes an MPEG audio file from its two ends. The last 128 bytes may hold an ID3v1 tag, whose
 * fixed-width fields become the title, artist and similar properties. Then the reader goes back to
 * the start, steps over leading ID3v2 tags by their stored sizes and scans a window of the stream
 * for the first believable frame header. That one header, with the frame count of a Xing tag when
 * there is one, stands for the whole stream: length and bitrate are worked out from it and the
 * byte count, not by walking the frames.
 */
#include "scanning/info/FileInfoReaders.h"

#include "scanning/ByteCursor.h"
#include "scanning/SourceFile.h"
#include "scanning/info/InfoText.h"
#include "shell/SettingsStore.h"

#include <array>
#include <cmath>

namespace quorbis {

namespace {

// Both the size of the window searched for a frame header and the size a file must exceed before
// that search is tried.
constexpr qint64 kHeadSize = 16385;

// Indexed by the genre byte of an ID3v1 tag, so the order is part of the format and must not
// change. Valid indexes are 0 to 146.
constexpr std::array<const char *, 147> kGenres = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal",
    "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial",
    "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop",
    "Vocal", "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental", "Acid", "House", "Game",
    "Sound Clip", "Gospel", "Noise", "AlternRock", "Bass", "Soul", "Punk", "Space", "Meditative",
    "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic", "Darkwave", "Techno-Industrial",
    "Electronic", "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta", "Top 40",
    "Christian Rap", "Pop/Funk", "Jungle", "Native American", "Cabaret", "New Wave", "Psychadelic", "Rave",
    "Showtunes", "Trailer", "Lo-Fi", "Tribal", "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical",
    "Rock & Roll", "Hard Rock", "Folk", "Folk/Rock", "National Folk", "Swing", "Bebob", "Latin", "Revival",
    "Celtic", "Bluegrass", "Avantgarde", "Gothic Rock", "Progressive Rock", "Psychedelic Rock",
    "Symphonic Rock", "Slow Rock", "Big Band", "Chorus", "Easy Listening", "Acoustic", "Humour", "Speech",
    "Chanson", "Opera", "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus", "Porn Groove",
    "Satire", "Slow Jam", "Club", "Tango", "Samba", "Folklore", "Ballad", "Power Ballad", "Rhythmic Soul",
    "Freestyle", "Duet", "Punk Rock", "Drum Solo", "A Cappella", "Euro-House", "Dance Hall", "Goa",
    "Drum & Bass", "Club-House", "Hardcore", "Terror", "Indie", "BritPop", "Negerpunk", "Polsk Punk", "Beat",
    "Christian Gangsta Rap", "Heavy Metal", "Black Metal", "Crossover", "Contemporary Christian",
    "Christian Rock", "Merengue", "Salsa", "Thrash Metal", "Anime", "JPop", "Synthpop"};

// kbit/s by [row][index]; rows: MPEG 1 layer I, II, III, MPEG 2/2.5 layer I, layer II and III.
constexpr int kBitrates[5][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};

// Hz by [version][index]: MPEG 2.5, reserved, MPEG 2, MPEG 1. MPEG 2.5 halves MPEG 2.
constexpr int kSampleRates[4][4] = {{11025, 12000, 8000, 0}, {0, 0, 0, 0}, {22050, 24000, 16000, 0}, {44100, 48000, 32000, 0}};

// These four tables are indexed by the raw two-bit header fields. The empty texts belong to
// reserved values, which Accepted turns away.
const char *const kVersionTexts[4] = {"mpeg 2.5", "", "mpeg 2", "mpeg 1"};
const char *const kLayerTexts[4] = {"", "layer III", "layer II", "layer I"};
const char *const kModeTexts[4] = {"stereo", "joint stereo", "dual channel", "mono"};
const char *const kEmphasisTexts[4] = {"none", "50/15 microseconds", "unknown", "CITT j.17"};

// The fields of one frame header H.
struct FrameHeader {
    // Example: FF FB 90 64 gives version 3, layer 1, protection 1, bitrate index 9, rate index 0
    // and mode 1, which reads as MPEG 1 layer III, 128 kbit/s, 44100 Hz, joint stereo, no CRC.
    explicit FrameHeader(std::uint32_t h)
        : version((h >> 19) & 3), layer((h >> 17) & 3), protection((h >> 16) & 1), bitrateIndex((h >> 12) & 15),
          rateIndex((h >> 10) & 3), padding((h >> 9) & 1), privateBit((h >> 8) & 1), mode((h >> 6) & 3),
          copyright((h >> 3) & 1), original((h >> 2) & 1), emphasis(h & 3), sync((h >> 21) == 0x7FF)
    {
    }
    // The layer field counts backwards (3 is layer I, 1 is layer III), hence 3 - layer for the
    // row. Layer 0 has no meaning here, so it must be ruled out before the result is used.
    int Bitrate() const
    {
        if (version == 3)
            return kBitrates[3 - layer][bitrateIndex];
        return kBitrates[layer == 3 ? 3 : 4][bitrateIndex];
    }
    int SampleRate() const { return kSampleRates[version][rateIndex]; }
    double Coefficient() const { return layer == 3 ? 12000.0 : 144000.0; }
    // The number of bytes between the frame header and the place of a Xing tag; it depends on the
    // version and on whether the stream is mono. For MPEG 1 stereo the tag starts 4 + 32 = 36
    // bytes into the frame.
    int SideInfoSize() const
    {
        if (version == 3)
            return mode == 3 ? 17 : 32;
        return mode == 3 ? 9 : 17;
    }

    unsigned version, layer, protection, bitrateIndex, rateIndex, padding, privateBit, mode, copyright,
        original, emphasis;
    bool sync;
};

QString Id3Text(QByteArrayView field, const QByteArray &codePage)
{
    return TrimText(CodePageToText(UpToZero(field), codePage));
}

// The single-byte code page of ID3v1 texts; Latin-1 unless the settings name another.
QByteArray Id3CodePage()
{
    const SettingsStore settings(QStringLiteral("Scanner"), SettingsStore::Mode::ReadOnly);
    return settings.ReadString(QStringLiteral("ID3v1CodePage"), QStringLiteral("ISO-8859-1")).toLatin1();
}

// Expects exactly the 128 bytes of a tag that begins with "TAG", since the fields are cut out at
// fixed offsets without further checks.
void AddId3v1(QByteArrayView tag, TQORBFile &file)
{
    const QByteArray codePage = Id3CodePage();
    file.AddProperty(QStringLiteral("Title"), Id3Text(tag.sliced(3, 30), codePage));
    file.AddProperty(QStringLiteral("Artist"), Id3Text(tag.sliced(33, 30), codePage));
    file.AddProperty(QStringLiteral("Album"), Id3Text(tag.sliced(63, 30), codePage));
    file.AddProperty(QStringLiteral("Year"), Id3Text(tag.sliced(93, 4), codePage));
    const auto genre = static_cast<std::uint8_t>(tag[127]);
    // Genre bytes past the end of the table, such as 255 for "none", add no property.
    if (genre < kGenres.size())
        file.AddProperty(QStringLiteral("Genre"), QString::fromLatin1(kGenres[genre]));
    // Version 1.1 takes the last two comment bytes for a zero and a track number. Bytes 0 and 7 at
    // 125 and 126 mean track 7 and a 29-byte comment; a track byte of 0 is read as version 1.0.
    if (tag[125] != 0 || tag[126] == 0) {
        file.AddProperty(QStringLiteral("Comment"), Id3Text(tag.sliced(97, 30), codePage));
        file.AddProperty(QStringLiteral("Version"), QStringLiteral("1.0"));
    } else {
        file.AddProperty(QStringLiteral("Comment"), Id3Text(tag.sliced(97, 29), codePage));
        file.AddProperty(QStringLiteral("Track"), QString::number(static_cast<std::uint8_t>(tag[126])));
        file.AddProperty(QStringLiteral("Version"), QStringLiteral("1.1"));
    }
}

// The length of the ID3v2 tag at the start of head: its header, body and, when
// flagged, footer; 0 when head does not start with one. The tag's texts may hold
// bytes that look like a frame header (FF FE opens a UTF-16 text).
qint64 Id3v2Size(QByteArrayView head)
{
    ByteCursor cursor(head);
    const bool tagged = cursor.Bytes(3) == QByteArrayView("ID3");
    const std::uint8_t major = cursor.U8();
    (void)cursor.U8(); // revision
    const std::uint8_t flags = cursor.U8();
    const QByteArrayView syncSafe = cursor.Bytes(4);
    // The reads above are not checked one by one; a head too short for the 10-byte header shows up
    // here.
    if (!cursor.Ok() || !tagged || major == 0xFF)
        return 0;
    qint64 body = 0;
    for (const char byte : syncSafe) {
        // Size bytes carry seven bits each, so a set high bit means that this is no ID3v2 header.
        if ((byte & 0x80) != 0)
            return 0;
        // Example: the size bytes 00 00 02 01 give 2 * 128 + 1 = 257, so the tag takes 267 bytes,
        // or 277 with a footer.
        body = body << 7 | byte;
    }
    constexpr qint64 kHeaderSize = 10;
    constexpr std::uint8_t kFooterFlag = 0x10;
    return kHeaderSize + body + ((flags & kFooterFlag) != 0 ? kHeaderSize : 0);
}

// The frame count of a constant-bitrate stream of size bytes.
qint64 FrameCount(qint64 size, const FrameHeader &header)
{
    // The divisor is the length of a frame in bytes. At 128 kbit/s and 44100 Hz in layer III it is
    // about 417.96, so 1000000 bytes give 2393 frames. Bitrate and sample rate must not be 0.
    return std::llround(static_cast<double>(size) /
                        (header.Coefficient() * header.Bitrate() / header.SampleRate()));
}

// The order of the tests matters: reserved version and layer values go before the table lookups,
// and FrameCount comes last because it divides by both rates. Bitrate indexes 0 and 15 are refused
// through their zero table entries. A stream shorter than half a frame rounds to no frames and is
// refused too.
bool Accepted(const FrameHeader &header, qint64 size)
{
    return header.sync && header.version != 1 && header.layer != 0 && header.SampleRate() != 0 &&
           header.Bitrate() != 0 && FrameCount(size, header) != 0;
}

void AddFrameHeader(QByteArrayView head, qint64 size, TQORBFile &file)
{
    const ByteCursor cursor(head);
    // The index is signed, so a head of 32 bytes or fewer makes the limit zero or negative and the
    // loop does not run. The scan moves one byte at a time because a header may start at any
    // offset.
    for (qsizetype p = 0; p < head.size() - 32; ++p) {
        ByteCursor at(cursor.PeekAt(p, 4));
        const FrameHeader header(at.U32BE());
        if (!Accepted(header, size))
            continue;
        qint64 frames = FrameCount(size, header);
        qint64 bitrate = header.Bitrate();
        const int rate = header.SampleRate();
        ByteCursor xing(cursor.PeekAt(p + 4 + header.SideInfoSize(), 12));
        // The 12 bytes are the tag name, the flags and the frame count, read in that order by the
        // && chain. The count is present only when bit 0 of the flags is set.
        if (xing.Size() == 12 && xing.Bytes(4) == QByteArrayView("Xing") && (xing.U32BE() & 1) != 0) {
            const qint64 xingFrames = xing.U32BE();
            // A zero frame count (or one that rounds the bitrate to 0) would divide by zero
            // below; such a header keeps the constant-bitrate figures.
            const qint64 xingBitrate =
                xingFrames ? std::llround(static_cast<double>(size) / xingFrames * rate / header.Coefficient()) : 0;
            // Average bitrate example: 5000000 bytes in 10000 frames at 44100 Hz and layer III
            // give 500 * 44100 / 144000, rounded to 153 kbit/s.
            if (xingBitrate > 0) {
                frames = xingFrames;
                bitrate = xingBitrate;
                file.AddProperty(QStringLiteral("MP3 VBR"), QStringLiteral("Yes"));
            }
        }
        // Whole seconds, rounded down: 1000000 bytes at 128 kbit/s are 62.5 seconds and count as
        // 62. The bitrate cannot be 0 here, as Accepted and the test above both exclude that.
        file.AddProperty(QStringLiteral("MP3 Length"), TimeOfDayText(size * 8 / (bitrate * 1000)));
        file.AddProperty(QStringLiteral("MP3 Version"), QString::fromLatin1(kVersionTexts[header.version]));
        file.AddProperty(QStringLiteral("MP3 Layer"), QString::fromLatin1(kLayerTexts[header.layer]));
        file.AddProperty(QStringLiteral("MP3 Frames"), QString::number(frames));
        file.AddProperty(QStringLiteral("MP3 Bitrate"), QStringLiteral("%1 kbps").arg(bitrate));
        file.AddProperty(QStringLiteral("MP3 Sample"), QStringLiteral("%1 sps").arg(rate));
        // The bit is inverted in the format: set means that no checksum follows the header.
        file.AddProperty(QStringLiteral("MP3 CRC"), header.protection ? QStringLiteral("off") : QStringLiteral("on"));
        file.AddProperty(QStringLiteral("MP3 Padding"),
                         header.padding ? QStringLiteral("padded") : QStringLiteral("isn't padded"));
        file.AddProperty(QStringLiteral("MP3 Extension"),
                         header.privateBit ? QStringLiteral("private") : QStringLiteral("none"));
        file.AddProperty(QStringLiteral("MP3 Mode"), QString::fromLatin1(kModeTexts[header.mode]));
        file.AddProperty(QStringLiteral("MP3 Copyright"), header.copyright ? QStringLiteral("yes") : QStringLiteral("no"));
        file.AddProperty(QStringLiteral("MP3 Original"), header.original ? QStringLiteral("yes") : QStringLiteral("no"));
        file.AddProperty(QStringLiteral("MP3 Emphasis"), QString::fromLatin1(kEmphasisTexts[header.emphasis]));
        return;
    }
}

} // namespace

void ReadMP3Info(const QString &fileName, TQORBFile &file, TScanningParams &)
{
    if (!PassesGate(fileName, "<mp3><mp2>"))
        return;
    SourceFile source(fileName);
    if (!source.IsOpen())
        return;
    const qint64 size = source.Size();
    if (size >= 128) {
        QByteArray tag(128, '\0');
        // A failed seek or read gives up on the whole file, the frame search included.
        if (!source.Seek(size - 128) || !source.ReadExact(tag.data(), 128))
            return;
        if (tag.startsWith("TAG"))
            AddId3v1(tag, file);
    }
    // The tag check left the position at the end of the file, so it has to go back to 0 before the
    // head is read.
    if (size <= kHeadSize || !source.Seek(0))
        return;
    QByteArray head = source.ReadUpTo(kHeadSize);
    // The frames start after the ID3v2 tags (writers may leave more than one);
    // the tags are no part of the audio whose length is figured.
    qint64 start = 0;
    // A recognised tag is at least 10 bytes long, so each round advances. A tag that claims the
    // rest of the file or more ends the loop, which keeps start below size and leaves a positive
    // byte count for the frame figures.
    for (qint64 tag = Id3v2Size(head); tag > 0 && tag < size - start; tag = Id3v2Size(head)) {
        start += tag;
        if (!source.Seek(start))
            return;
        head = source.ReadUpTo(kHeadSize);
    }
    AddFrameHeader(head, size - start, file);
}

} // namespace quorbis

// EXIF directories, IPTC datasets, Photoshop resources and PNG chunks built byte by
// byte, for the cases tools do not write.

#include "ImageFiles.h"
#include "scanning/ByteCursor.h"
#include "scanning/images/ExifDirectory.h"
#include "scanning/images/IPTCBlock.h"
#include "scanning/images/ImageInfo.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <vector>

using namespace quorbis;

using ImageFiles::Lines;

namespace {

// A TIFF-structured block: directories of entries whose values longer than four
// bytes go to a data area after all directories.
class TiffBlock {
public:
    // Count is written as given and is not derived from Value, so the caller keeps the two in
    // step. An entry with PointsTo set leaves Value empty, since Build writes the offset in its
    // place.
    struct Entry {
        std::uint16_t Tag;
        std::uint16_t Type;
        std::uint32_t Count;
        QByteArray Value; // in the block's byte order; the offset for a pointer
        int PointsTo = -1; // index of another directory
    };

    explicit TiffBlock(bool littleEndian) : m_little(littleEndian) {}

    // Returns the index that PointsTo expects. A pointer may name a directory added later, or its
    // own, because indices are turned into offsets only in Build.
    int AddDirectory(std::vector<Entry> entries)
    {
        m_dirs.push_back(std::move(entries));
        return static_cast<int>(m_dirs.size()) - 1;
    }

    QByteArray U16(std::uint16_t v) const { return Bytes(v, 2); }
    QByteArray U32(std::uint32_t v) const { return Bytes(v, 4); }
    QByteArray Rational(std::uint32_t n, std::uint32_t d) const { return U32(n) + U32(d); }

    // Works in two passes: the first fixes where each directory starts, the second writes entries,
    // which may point forwards or backwards. PointsTo must name an existing directory by then, as
    // the index is not checked.
    QByteArray Build() const
    {
        std::vector<std::uint32_t> dirOffsets;
        std::uint32_t pos = 8;
        for (const auto &dir : m_dirs) {
            dirOffsets.push_back(pos);
            // A directory takes a two-byte entry count, 12 bytes per entry and a four-byte link.
            // Three entries after the 8-byte header give 8 + 2 + 36 + 4 = 50, where the next
            // directory or the data area starts.
            pos += 2 + 12 * static_cast<std::uint32_t>(dir.size()) + 4;
        }
        QByteArray data;
        QByteArray block = (m_little ? QByteArray("II") : QByteArray("MM")) + U16(42) + U32(8);
        for (const auto &dir : m_dirs) {
            block += U16(static_cast<std::uint16_t>(dir.size()));
            for (const Entry &e : dir) {
                block += U16(e.Tag) + U16(e.Type) + U32(e.Count);
                if (e.PointsTo >= 0) {
                    block += U32(dirOffsets[static_cast<std::size_t>(e.PointsTo)]);
                } else if (e.Value.size() <= 4) {
                    // Short values are padded on the right in both byte orders, so U16(3) in an MM
                    // block fills the slot as 00 03 00 00, not as a four-byte 3.
                    block += e.Value.leftJustified(4, '\0');
                } else {
                    // After the first loop pos is the start of the data area, so adding the bytes
                    // already collected gives this value's offset from the block's start.
                    block += U32(pos + static_cast<std::uint32_t>(data.size()));
                    data += e.Value;
                }
            }
            // A zero link means no further directory follows; others are reached only through
            // pointer entries.
            block += U32(0);
        }
        return block + data;
    }

private:
    // Places the low byte first or last by byte order: 0x0102 becomes 02 01 in an II block and 01
    // 02 in an MM one. Width must not exceed 4, the size of v.
    QByteArray Bytes(std::uint32_t v, int width) const
    {
        QByteArray out(width, '\0');
        for (int i = 0; i < width; ++i)
            out[m_little ? i : width - 1 - i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return out;
    }

    bool m_little;
    std::vector<std::vector<Entry>> m_dirs;
};

QString ReadBlock(const QByteArray &block)
{
    FilePtr file = TQORBFile::Acquire();
    ReadTIFData(block, *file);
    return file->Properties;
}

TEST(ExifDirectoryTest, ValuesByTypeAndByteOrder)
{
    // The same entries must give the same rows in both byte orders; only the bytes written by the
    // block differ.
    for (const bool little : {true, false}) {
        SCOPED_TRACE(little);
        TiffBlock b(little);
        b.AddDirectory({
            {271, 2, 6, QByteArray("Maker\0", 6)},
            {282, 5, 1, b.Rational(300, 1)},
            {296, 3, 1, b.U16(3)},
            {306, 2, 20, QByteArray("2001:02:03 04:05:06\0", 20)},
            {34665, 4, 1, {}, 1},
            {34850, 3, 1, b.U16(2)},
            {37386, 5, 2, b.Rational(50, 1) + b.Rational(1, 1)}, // count 2: reads 0
        });
        // This must be the second directory added, as entry 34665 above names index 1. Its rows
        // are expected between Date&Time and Exposure program, so a pointer is followed where it
        // stands, before the entries after it.
        b.AddDirectory({
            {33434, 5, 1, b.Rational(1, 250)},
            {34855, 3, 1, b.U16(100)},
            {37382, 10, 1, b.U32(0xFFFFFFFE) + b.U32(4)}, // -2/4
            {37383, 3, 1, b.U16(9)},                       // no such code: nothing
            {37385, 3, 1, b.U16(7)},
            {37510, 7, 14, QByteArray("ASCII\0\0\0Hello\0", 14)},
            {41483, 5, 1, b.Rational(3, 0)}, // zero denominator reads 0
            {41495, 3, 1, b.U16(2)},
        });
        const QByteArray block = b.Build();
        EXPECT_EQ(Lines(ReadBlock(block)),
                  (QStringList{QStringLiteral("Make=Maker"), QStringLiteral("Resolution X=300"),
                               QStringLiteral("Resolution Unit=centimeters"),
                               QStringLiteral("Date&Time=2001:02:03 04:05:06"),
                               QStringLiteral("Exposure time=0.004 sec"), QStringLiteral("ISO Equivalent=100"),
                               QStringLiteral("Distance=-0.500 meters"),
                               QStringLiteral("Flash=Flash fired and strobe return detected"),
                               QStringLiteral("User comment=Hello"), QStringLiteral("Flash energy=0.000 BCPS"),
                               QStringLiteral("Sensing method=One-chip color area sensor"),
                               QStringLiteral("Exposure program=Normal program"),
                               QStringLiteral("Focal length=0.0 mm")}));
    }
}

TEST(ExifDirectoryTest, PointerLoopsEnd)
{
    TiffBlock b(true);
    // Directory 0 points to itself and to 1; 1 points back to 0.
    b.AddDirectory({{271, 2, 2, QByteArray("A\0", 2)}, {34665, 4, 1, {}, 0}, {40965, 4, 1, {}, 1}});
    // With each directory read once there is one Make and one Model row. Following a pointer to a
    // directory already read would repeat rows or never end.
    b.AddDirectory({{272, 2, 2, QByteArray("B\0", 2)}, {34665, 4, 1, {}, 0}});
    EXPECT_EQ(ReadBlock(b.Build()), QStringLiteral("Make=A\r\nModel=B"));
}

TEST(ExifDirectoryTest, ValueBeyondBlockEndsDirectory)
{
    TiffBlock b(false);
    b.AddDirectory({{271, 2, 5, QByteArray("Make\0", 5)}, {272, 2, 6, QByteArray("Model\0", 6)},
                    {305, 2, 3, QByteArray("SW\0", 3)}});
    // The directory ends at byte 50 and the data area holds 5 + 6 bytes, 61 in all. SW with its
    // zero is three bytes and stays inline.
    const QByteArray block = b.Build();
    EXPECT_EQ(ReadBlock(block), QStringLiteral("Make=Make\r\nModel=Model\r\nSoftware=SW"));
    // Without the data area the first value lies beyond the block; the inline one
    // after it is not reached either.
    EXPECT_EQ(ReadBlock(block.first(block.size() - 11)), QString());
    // 55 bytes remain: Make fills 50 to 54 and still fits, while Model would start at 55, the end
    // of the block. Its failure also ends the directory before Software.
    EXPECT_EQ(ReadBlock(block.first(block.size() - 6)), QStringLiteral("Make=Make"));
    // Count 0 and offsets outside the block read nothing.
    EXPECT_EQ(ReadBlock(QByteArray("II*\0\x08\0\0\0\0\0", 10)), QString());
    // The offset 0xFFFFFFF0 is so near the 32-bit limit that adding 16 to it in 32 bits would wrap
    // to 0 and seem to lie inside.
    EXPECT_EQ(ReadBlock(QByteArray("MM\0*\xFF\xFF\xFF\xF0", 8)), QString());
    EXPECT_EQ(ReadBlock(QByteArray("MX\0*\0\0\0\x08", 8)), QString());
}

// Writes a five-byte header, then the value. The size is two bytes, high byte first, so a value of
// 65536 bytes or more would get a wrong size.
QByteArray Dataset(int record, int dataset, const QByteArray &value)
{
    QByteArray out("\x1C");
    out += static_cast<char>(record);
    out += static_cast<char>(dataset);
    out += static_cast<char>(value.size() >> 8);
    out += static_cast<char>(value.size() & 0xFF);
    return out + value;
}

QString ReadIptc(const QByteArray &block)
{
    FilePtr file = TQORBFile::Acquire();
    ByteCursor cursor(block);
    ReadIPTCBlock(cursor, block.size(), *file);
    return file->Properties;
}

TEST(IptcBlockTest, DatasetsCharacterSetsAndLimits)
{
    struct Case {
        const char *what;
        QByteArray block;
        QString expected;
    };
    // The 14-byte Photoshop prefix is optional, as only the first case has it. Repeated datasets
    // give a row each, in order. Dataset 1:90 switches the decoding of the text after it and adds
    // no row itself. The last case keeps 9 bytes: 5 of header and 4 of the 7 announced, hence
    // Capt.
    const Case cases[] = {
        {"keywords in order, unknown datasets passed over",
         QByteArray("Photoshop 3.0\0", 14) + Dataset(2, 25, "one") + Dataset(2, 200, "x") + Dataset(2, 25, "two")
             + Dataset(2, 25, "three") + Dataset(8, 10, "ab"),
         QStringLiteral("Keywords=one\r\nKeywords=two\r\nKeywords=three\r\nSubfile=ab")},
        {"Latin-1 without a character set", Dataset(2, 90, "K\xF6ln"), QStringLiteral("City=K\u00F6ln")},
        {"UTF-8 when declared", Dataset(1, 90, "\x1B%G") + Dataset(2, 90, "K\xC3\xB6ln"),
         QStringLiteral("City=K\u00F6ln")},
        {"too long for its row", Dataset(2, 10, "12") + Dataset(2, 15, "ABC"), QStringLiteral("Category=ABC")},
        {"text ends at a zero byte; empty adds nothing",
         Dataset(2, 5, QByteArray("Nam\0e", 5)) + Dataset(2, 80, ""), QStringLiteral("Object name=Nam")},
        {"length cut to the bytes left", Dataset(2, 120, "Caption").first(9), QStringLiteral("Image caption=Capt")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadIptc(c.block), c.expected);
    }
    // Fewer bytes than asked for: nothing.
    FilePtr file = TQORBFile::Acquire();
    const QByteArray block = Dataset(2, 25, "one");
    ByteCursor cursor(block);
    // Eight bytes are there and nine are asked for. Unlike a dataset whose own length runs over,
    // this drops the whole block, even the complete keyword in it.
    ReadIPTCBlock(cursor, block.size() + 1, *file);
    EXPECT_TRUE(file->Properties.isEmpty());
}

// Position is where the resource will start in the file, because both paddings make file offsets
// even, not offsets within the resource. The stored size leaves out the padding byte, and only its
// low two bytes are filled, so data must stay below 64 KB.
QByteArray Resource(std::uint16_t id, const QByteArray &name, const QByteArray &data, qsizetype position)
{
    QByteArray out = "8BIM" + QByteArray(1, static_cast<char>(id >> 8)) + QByteArray(1, static_cast<char>(id & 0xFF));
    out += static_cast<char>(name.size());
    out += name;
    if ((position + out.size()) % 2)
        out += '\0';
    out += QByteArray(1, '\0') + QByteArray(1, '\0') + QByteArray(1, static_cast<char>(data.size() >> 8))
           + QByteArray(1, static_cast<char>(data.size() & 0xFF));
    out += data;
    if ((position + out.size()) % 2)
        out += '\0';
    return out;
}

TEST(PhotoshopTest, IptcAfterResourceOfOddSize)
{
    QByteArray psd = QByteArray("8BPS\0\x01\0\0\0\0\0\0", 12) + QByteArray(14, '\x01');
    psd += QByteArray(4, '\0'); // no colour mode data
    psd += QByteArray(4, '\0'); // resource section length, not used
    // Starts at 34. The empty name ends at 41 and is padded to 42, the size ends at 46 and the
    // three data bytes at 49, so one more zero brings the next resource to 50. A reader that
    // missed either padding would not find the 8BIM that follows.
    psd += Resource(1005, "", "odd", psd.size());
    psd += Resource(1006, "ab", "xy", psd.size());
    psd += Resource(1028, "", Dataset(2, 25, "sea") + Dataset(2, 25, "sky"), psd.size());
    FilePtr file = TQORBFile::Acquire();
    ReadPSDData(psd, *file);
    EXPECT_EQ(file->Properties, QStringLiteral("Keywords=sea\r\nKeywords=sky"));

    // Version 2 (large document format) is not read.
    QByteArray large = psd;
    // Byte 5 is the low byte of the big-endian version. All else stays the same, so the version
    // alone makes the result empty.
    large[5] = 2;
    file = TQORBFile::Acquire();
    ReadPSDData(large, *file);
    EXPECT_TRUE(file->Properties.isEmpty());
}

// Type must have four characters, as its length is not checked. The checksum is left as four zero
// bytes, so these tests rely on the reader accepting a wrong one.
QByteArray Chunk(const char *type, const QByteArray &data)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(data.size()), out.data());
    return out + type + data + QByteArray(4, '\0');
}

TEST(PngTextTest, TextChunksUntilEnd)
{
    const QByteArray signature("\x89PNG\r\n\x1A\n", 8);
    // Just two of the text chunks give rows. The one after IEND is well formed, so its absence
    // shows that reading stops there.
    const QByteArray png = signature + Chunk("IHDR", QByteArray(13, '\0'))
                           + Chunk("tEXt", QByteArray("Author\0Jane Roe", 15))
                           + Chunk("tEXt", QByteArray("Title\0", 6))             // no value
                           + Chunk("tEXt", QByteArray("NoSeparator"))            // no keyword
                           + Chunk("tEXt", "Long" + QByteArray(1021, '\0'))      // 1025 bytes: skipped
                           + Chunk("tEXt", QByteArray("Comment\0caf\xE9", 12))   // Latin-1
                           + Chunk("IEND", {}) + Chunk("tEXt", QByteArray("After\0end", 9));
    const QString all = QStringLiteral("Author=Jane Roe\r\nComment=caf\u00E9");
    FilePtr file = TQORBFile::Acquire();
    ReadPNGData(png, *file);
    EXPECT_EQ(file->Properties, all);
    // Cut inside the second text chunk: the first stays.
    file = TQORBFile::Acquire();
    // The signature and IHDR take 8 + 25 bytes and the first text chunk 12 + 15, ending at 60. The
    // cut at 63 leaves three bytes of the next chunk, not even its whole length field.
    ReadPNGData(png.first(signature.size() + 25 + 20 + 10), *file);
    EXPECT_EQ(file->Properties, QStringLiteral("Author=Jane Roe"));
}

} // namespace

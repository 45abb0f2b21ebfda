// Archives built byte by byte from the format layouts, for the formats without a
// tool here, and the edge cases of names, keys and self-extracting programs.

#include "ArchiveListing.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace quorbis;

using namespace ArchiveTesting;

namespace {

// The seconds are even because a DOS time counts in steps of two; an odd value could not come back
// unchanged.
const std::uint32_t kDos = Dos(2003, 7, 14, 9, 30, 42);
const QString kDosText = QStringLiteral("2003-07-14 09:30:42");
// Used by the HA and LZH level 2 layouts, which store Unix seconds. The expected text is the UTC
// reading, so it does not depend on the machine's time zone.
constexpr std::uint32_t kUnix = 1234567890; // 2009-02-13 23:31:30
const QString kUnixText = QStringLiteral("2009-02-13 23:31:30");

QByteArray Len(const QByteArray &bytes, int width)
{
    return Le(static_cast<std::uint64_t>(bytes.size()), width);
}

// The head size is 32 fixed bytes plus the name; for docs\a.txt that is 42. Flag 0x8000 says that
// data follows the head, with its length in the first of the two size fields. The checksums stay
// 0, so the listing must come out without valid ones.
QByteArray RarFile(const QByteArray &name, const QByteArray &data, std::uint32_t attributes)
{
    return Le(0, 2) + QByteArray(1, '\x74') + Le(0x8000, 2) + Le(32 + static_cast<std::uint64_t>(name.size()), 2) +
           Len(data, 4) + Len(data, 4) + QByteArray(1, '\x02') + Le(0, 4) + Le(kDos, 4) + QByteArray("\x14\x30", 2) +
           Len(name, 2) + Le(attributes, 4) + name + data;
}

QByteArray Rar()
{
    // The length is passed because the marker ends in a zero byte, which a plain string conversion
    // would drop.
    const QByteArray marker("Rar!\x1A\x07\x00", 7);
    // This block is 2 + 1 + 2 + 2 + 6 = 13 bytes long. With the 7-byte marker it puts the first
    // file head at offset 20, which the damaged header test counts on.
    const QByteArray main = Le(0, 2) + QByteArray(1, '\x73') + Le(0, 2) + Le(13, 2) + QByteArray(6, '\0');
    // A comment block (0x75) with no added size, skipped by its size.
    const QByteArray comment = Le(0, 2) + QByteArray(1, '\x75') + Le(0, 2) + Le(10, 2) + QByteArray("abc");
    const QByteArray end = Le(0, 2) + QByteArray(1, '\x7B') + Le(0x4000, 2) + Le(7, 2);
    return marker + main + RarFile("docs\\a.txt", "12345", 0x20) + comment + RarFile("x.bin", "xy", 0x21) + end;
}

// The head size counts what follows the size field itself: 31 fixed bytes, then the name and, if
// there is one, the comment with its two-byte length. The original size is always 4000 whatever
// the data length, so a reader that took the packed size would be noticed.
QByteArray AceFile(const QByteArray &name, const QByteArray &data, const QByteArray &comment)
{
    // Bit 0 says that data follows the head and bit 1 that a comment is present. With the wrong
    // bit the two length bytes and the comment would not be accounted for.
    const std::uint16_t flags = comment.isEmpty() ? 1 : 3;
    QByteArray tail = name;
    if (!comment.isEmpty())
        tail += Len(comment, 2) + comment;
    return Le(0, 2) + Le(31 + static_cast<std::uint64_t>(tail.size()), 2) + QByteArray(1, '\x01') + Le(flags, 2) +
           Len(data, 4) + Le(4000, 4) + Le(kDos, 4) + Le(0x20, 4) + Le(0, 4) + Le(0, 4) + Le(0, 2) + Len(name, 2) +
           tail + data;
}

QByteArray Ace()
{
    // The 26 bytes are the type, two flag bytes, the seven of **ACE** and 16 zeros; the first four
    // bytes are not counted.
    const QByteArray main = Le(0, 2) + Le(26, 2) + QByteArray(1, '\0') + Le(0, 2) + QByteArray("**ACE**") +
                            QByteArray(16, '\0');
    return main + AceFile("one.txt", "AAAA", "note") + AceFile("sub\\two.txt", "BB", QByteArray());
}

QByteArray Ha()
{
    // Path and name each end in a zero byte, and 0xFF separates folders within the path, so an
    // empty path puts the member at the root. The \x02 before the data is the length of the two
    // bytes after it, which must be skipped to reach the next member.
    const auto member = [](const QByteArray &path, const QByteArray &name, const QByteArray &data) {
        return QByteArray(1, '\x20') + Len(data, 4) + Le(777, 4) + Le(0, 4) + Le(kUnix, 4) + path + '\0' + name +
               '\0' + QByteArray(1, '\x02') + QByteArray("\x01\x02", 2) + data;
    };
    return QByteArray("HA") + Le(2, 2) + member("docs\xFF", "r.txt", "123") + member(QByteArray(), "top.c", "q");
}

// The fixed part is 38 bytes, followed by the name and its zero byte. The next field sits at
// offset 6, where the damaged header test overwrites it. The date half of the stamp comes before
// the time half, the reverse of Quantum.
QByteArray ZooEntry(std::uint32_t next, const QByteArray &name, std::uint32_t size)
{
    return Le(0xFDC4A7DC, 4) + QByteArray(1, '\x01') + QByteArray(1, '\x00') + Le(next, 4) + Le(0, 4) +
           Le(kDos >> 16, 2) + Le(kDos & 0xFFFF, 2) + Le(0, 2) + Le(size, 4) + Le(size / 2, 4) + QByteArray(10, '\0') +
           name + '\0';
}

QByteArray Zoo()
{
    QByteArray head = QByteArray("ZOO 2.10 Archive.\x1A\0\0", 20) + Le(0xFDC4A7DC, 4);
    // The file head is 20 + 4 + 4 + 6 = 34 bytes, so the first entry starts right behind it.
    const std::uint32_t first = 34;
    head += Le(first, 4) + QByteArray(6, '\0');
    // Built only to be measured: the next field has a fixed width, so an entry with 0 in it is as
    // long as the final one. The entries are 48 and 47 bytes, which gives second = 34 + 48 + 5 =
    // 87 and last = 87 + 47 = 134. The 5 is the length of data! between the entries; change one
    // and the other must follow. The nameless entry with next 0 ends the chain.
    const QByteArray a = ZooEntry(0, "alpha.txt", 100);
    const std::uint32_t second = first + static_cast<std::uint32_t>(a.size()) + 5;
    const QByteArray b = ZooEntry(0, "beta.txt", 200);
    const std::uint32_t last = second + static_cast<std::uint32_t>(b.size());
    return head + ZooEntry(second, "alpha.txt", 100) + QByteArray("data!") + ZooEntry(last, "beta.txt", 200) +
           ZooEntry(0, QByteArray(), 0);
}

QByteArray Sqz()
{
    // The first byte counts the head from its third byte on: 18 fixed bytes plus the name, so 25
    // for one.doc. Since a file head is never below 18, small values are free for other uses: 1
    // starts the comment block and 0 ends the archive.
    const auto file = [](const QByteArray &name, const QByteArray &data) {
        return QByteArray(1, static_cast<char>(18 + name.size())) + QByteArray(2, '\0') + Len(data, 4) + Le(5000, 4) +
               Le(kDos, 4) + QByteArray(1, '\x21') + Le(0, 4) + name + data;
    };
    const QByteArray comment = QByteArray(1, '\x01') + Le(3, 2) + Le(3, 2) + QByteArray(5, '\0') + "xyz";
    return QByteArray("HLSQZ1") + QByteArray("\x00\x02", 2) + comment + file("one.doc", "1234") +
           file("dir\\two.doc", "56") + QByteArray(1, '\0');
}

// Lengths below 128 take one byte. Longer ones set the top bit on the low seven bits and put the
// rest in a second byte: 134 becomes 0x86 0x01, as 134 = 1 * 128 + 6. Two bytes reach as far as
// 32767.
QByteArray QuantumLength(qsizetype length)
{
    if (length < 128)
        return QByteArray(1, static_cast<char>(length));
    return QByteArray(1, static_cast<char>(0x80 | (length % 128))) + QByteArray(1, static_cast<char>(length / 128));
}

QByteArray Quantum(const QByteArray &longName)
{
    // The time half comes before the date half here. No member data is appended, so the listing
    // has to come from these records alone.
    const auto member = [](const QByteArray &name, const QByteArray &comment, std::uint32_t size) {
        return QuantumLength(name.size()) + name + QuantumLength(comment.size()) + comment + Le(size, 4) +
               Le(kDos & 0xFFFF, 2) + Le(kDos >> 16, 2);
    };
    return QByteArray("DS") + QByteArray("\x00\x16", 2) + Le(2, 2) + Le(0, 2) + member("q.txt", "said", 42) +
           member(longName, QByteArray(), 43);
}

QByteArray LzhLevel2(const QByteArray &path, const QByteArray &name, const QByteArray &data)
{
    // Each extended header counts 3 bytes plus its text: one type byte and one two-byte size
    // field. Type 1 holds the name and type 2 the path, and a size of 0 ends the chain. The total
    // size at the very start is left 0, so the data can be found only by walking this chain.
    const QByteArray nameHeader = Le(3 + static_cast<std::uint64_t>(name.size()), 2) + '\x01' + name;
    const QByteArray pathHeader =
        path.isEmpty() ? QByteArray() : Le(3 + static_cast<std::uint64_t>(path.size()), 2) + '\x02' + path;
    return Le(0, 2) + QByteArray("-lh0-") + Len(data, 4) + Le(900, 4) + Le(kUnix, 4) + QByteArray("\x20\x02", 2) +
           Le(0, 2) + QByteArray(1, 'U') + nameHeader + pathHeader + Le(0, 2) + data;
}

struct ExpectedRow {
    const char *Path;
    std::int64_t Size;
    // Points at one of the two namespace-level texts above, which outlive the cases; a pointer to
    // a temporary would dangle by the time the test reads it.
    const QString *Modified;
    const char *Comment = "";
};

struct LayoutCase {
    const char *Label;
    const char *FileName;
    // A plain function pointer, so the bytes are built when the test runs. Lambdas given here must
    // not capture; they can still use namespace-level values such as kLongName.
    QByteArray (*Bytes)();
    std::vector<ExpectedRow> Files;
};

class ArchiveLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(ArchiveLayoutTest, ListsEveryMember)
{
    const LayoutCase &layout = GetParam();
    const Listing listing = ListArchiveBytes(QString::fromUtf8(layout.FileName), layout.Bytes());
    const std::vector<ListedMember> files = listing.Files();
    // Must stop the test on a mismatch, because the loop indexes both lists by the same number.
    ASSERT_EQ(files.size(), layout.Files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(files[i].Path, QString::fromUtf8(layout.Files[i].Path));
        EXPECT_EQ(files[i].Size, layout.Files[i].Size) << files[i].Path.toStdString();
        EXPECT_EQ(files[i].Modified, *layout.Files[i].Modified) << files[i].Path.toStdString();
        EXPECT_EQ(files[i].Comment, QString::fromUtf8(layout.Files[i].Comment)) << files[i].Path.toStdString();
    }
    // Folders known only from a member's path, such as docs, are not counted; a folder stored as a
    // member of its own is, as the names test shows.
    EXPECT_EQ(listing.FilesScanned, static_cast<int>(layout.Files.size()));
}

// 130 + 4 = 134 characters, past the 127 that fit in a one-byte Quantum length. The quantum case
// spells the result out, so the two must change together.
const QByteArray kLongName = QByteArray(130, 'n') + ".txt";

// The file name picks the reader, so data.r01 also covers the key of a RAR volume. Expected paths
// use / whether the layout stores a backslash or 0xFF. The label becomes part of the test's name,
// so it must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ArchiveLayoutTest,
    testing::Values(
        LayoutCase{"rar_volume", "data.r01", Rar, {{"docs/a.txt", 5, &kDosText}, {"x.bin", 2, &kDosText}}},
        LayoutCase{"ace", "t.ace", Ace, {{"one.txt", 4000, &kDosText, "note"}, {"sub/two.txt", 4000, &kDosText}}},
        LayoutCase{"ha", "t.ha", Ha, {{"docs/r.txt", 777, &kUnixText}, {"top.c", 777, &kUnixText}}},
        LayoutCase{"zoo", "t.zoo", Zoo, {{"alpha.txt", 100, &kDosText}, {"beta.txt", 200, &kDosText}}},
        LayoutCase{"sqz", "t.sqz", Sqz, {{"one.doc", 5000, &kDosText}, {"dir/two.doc", 5000, &kDosText}}},
        LayoutCase{"quantum", "t.q", [] { return Quantum(kLongName); },
                    {{"q.txt", 42, &kDosText, "said"}, {"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn.txt", 43, &kDosText}}},
        LayoutCase{"lzh_level2", "t.lha",
                    [] { return LzhLevel2("docs\xFF", "l.txt", "abc") + LzhLevel2({}, "m.txt", "d") + QByteArray(1, '\0'); },
                    {{"docs/l.txt", 900, &kUnixText}, {"m.txt", 900, &kUnixText}}}),
    [](const testing::TestParamInfo<LayoutCase> &param) { return std::string(param.param.Label); });

// The UTF-8 literal is split before the 2 because a hex escape takes as many hex digits as follow
// it, and \x9C2 would be a single, too large character.
TEST(ArchiveNames, CleanedConvertedAndFoldersSharedWithoutRegardToCase)
{
    // 0x9A is "Ü" in CP437; flag bit 11 marks a UTF-8 name.
    const QByteArray zip = ZipBytes({{"a:b*?.txt", "1"},
                                     {"Dir/\x9A.txt", "22"},
                                     {"DIR\\\xC3\x9C" "2.txt", "333", 0x800},
                                     {"dir/", {}, 0, 0x41ED0010, kDos}});
    const Listing listing = ListArchiveBytes(QStringLiteral("names.zip"), zip);
    // Dir, DIR and dir make one folder, so four members give four entries. The stored dir/ member
    // comes last but still sets the folder's spelling, date and attributes; of 0x41ED0010 only the
    // low part, 0x10, is kept, as the upper half is a Unix mode.
    ASSERT_EQ(listing.Entries.size(), 4U);
    EXPECT_EQ(listing.Entries[0].Path, QStringLiteral("a_b__.txt"));
    EXPECT_EQ(listing.Entries[1].Path, QStringLiteral("dir"));
    EXPECT_EQ(listing.Entries[1].Attributes, 0x10U);
    EXPECT_EQ(listing.Entries[1].Modified, kDosText);
    EXPECT_EQ(listing.Entries[2].Path, QStringLiteral("dir/Ü.txt"));
    EXPECT_EQ(listing.Entries[3].Path, QStringLiteral("dir/Ü2.txt"));
    EXPECT_EQ(listing.FilesScanned, 4);
}

TEST(ArchiveNames, Zip64SizesReplaceTheMarkedFields)
{
    const std::uint64_t big = 5'000'000'000ULL;
    // Both 32-bit size fields hold 0xFFFFFFFF, which sends the reader to extra field 1: 16 bytes,
    // the original size first and then the packed one. The 3 must match the length of abc, or the
    // central record would not be where the local header says its data ends.
    const QByteArray extra = Le(1, 2) + Le(16, 2) + Le(big, 8) + Le(3, 8);
    const QByteArray name("huge.iso");
    const QByteArray local = QByteArray("PK\x03\x04", 4) + Le(45, 2) + Le(0, 2) + Le(0, 2) + Le(kDos, 4) + Le(0, 4) +
                             Le(0xFFFFFFFF, 4) + Le(0xFFFFFFFF, 4) + Len(name, 2) + Len(extra, 2) + name + extra +
                             "abc";
    const QByteArray central = QByteArray("PK\x01\x02", 4) + Le(45, 2) + Le(45, 2) + Le(0, 2) + Le(0, 2) +
                               Le(kDos, 4) + Le(0, 4) + Le(0xFFFFFFFF, 4) + Le(0xFFFFFFFF, 4) + Len(name, 2) +
                               Len(extra, 2) + Le(0, 2) + Le(0, 2) + Le(0, 2) + Le(0x20, 4) + Le(0, 4) + name + extra;
    const Listing listing = ListArchiveBytes(QStringLiteral("big.zip"), local + central);
    ASSERT_EQ(listing.Entries.size(), 1U);
    EXPECT_EQ(listing.Entries[0].Size, static_cast<std::int64_t>(big));
}

TEST(ArchiveKeys, MultiVolumePartsAndGate)
{
    // A volume key needs r or a followed by exactly two digits, in upper or lower case: r01 maps
    // to rar, while a1, r001 and b01 stay as they are and are not handled. Only the last extension
    // counts, so a.tar.gz gives gz.
    struct {
        const char *Name;
        const char *Key;
        bool Handled;
    } const cases[] = {{"data.r01", "<rar>", true}, {"backup.A02", "<arj>", true}, {"x.a1", "<a1>", false},
                       {"x.r001", "<r001>", false}, {"x.b01", "<b01>", false}, {"setup.EXE", "<exe>", true},
                       {"a.tar.gz", "<gz>", true},  {"a.q", "<q>", true},       {"noext", "<>", false}};
    for (const auto &c : cases) {
        EXPECT_EQ(ArchiveKey(QString::fromUtf8(c.Name)), QString::fromUtf8(c.Key)) << c.Name;
        EXPECT_EQ(IsArchiveKey(ArchiveKey(QString::fromUtf8(c.Name))), c.Handled) << c.Name;
    }
}

TEST(ArchiveEdges, SelfExtractorFindsArchivesInItsFirst65537Bytes)
{
    const QByteArray zip = ZipBytes({{"inside.txt", "hello"}});
    // 2 + 65534 = 65536 bytes, so the ZIP's first byte is the last one inside the searched range;
    // the extra x in the second check moves it just outside.
    const QByteArray stub = QByteArray("MZ") + QByteArray(65534, '\x90');
    EXPECT_EQ(ListArchiveBytes(QStringLiteral("zip.exe"), stub + zip).Files().size(), 1U);      // at 65 536
    EXPECT_EQ(ListArchiveBytes(QStringLiteral("late.exe"), stub + 'x' + zip).Files().size(), 0U); // at 65 537
    // RAR, ACE and SQZ heads carry sizes and no file offsets, so these layouts work behind a stub
    // as they are. The ZOO layout has absolute offsets and would not.
    EXPECT_EQ(ListArchiveBytes(QStringLiteral("rar.exe"), QByteArray("MZ stub") + Rar()).Files().size(), 2U);
    EXPECT_EQ(ListArchiveBytes(QStringLiteral("ace.exe"), QByteArray("MZ stub") + Ace()).Files().size(), 2U);
    EXPECT_EQ(ListArchiveBytes(QStringLiteral("sqz.exe"), QByteArray("MZ stub") + Sqz()).Files().size(), 2U);
    EXPECT_EQ(ListArchiveBytes(QStringLiteral("plain.exe"), stub).Entries.size(), 0U);
}

// Each replace swaps in as many bytes as it takes out, which keeps the block at 512. Name, size,
// time and type sit at 0, 124, 136 and 156. The checksum field stays zero. The time is octal:
// 13333333333 is 1533916891 seconds, or 2018-08-10 16:01:31 UTC.
QByteArray TarHeader(const QByteArray &name, const QByteArray &size, char type = '0')
{
    QByteArray block(512, '\0');
    block.replace(0, name.size(), name);
    block.replace(124, size.size(), size);
    block.replace(136, 12, QByteArray("13333333333") + '\0');
    block[156] = type;
    return block;
}

// pax records: "length key=value\n", the length counting itself.
QByteArray PaxRecord(const QByteArray &key, const QByteArray &value)
{
    const QByteArray body = ' ' + key + '=' + value + '\n';
    // The length's own digits can lengthen the record, so the total is raised until it fits. For
    // size=1000 the body is 11 bytes: 12 fails because 2 + 11 = 13, and 13 holds.
    qsizetype total = body.size() + 1;
    while (QByteArray::number(total).size() + body.size() != total)
        ++total;
    return QByteArray::number(total) + body;
}

// The data of a TAR member, padded to whole blocks.
QByteArray TarData(const QByteArray &data)
{
    // The outer remainder keeps data that already fills whole blocks from gaining an empty one: 1
    // byte gets 511 zeros, 1000 get 24 and 512 get none.
    return data + QByteArray((512 - data.size() % 512) % 512, '\0');
}

TEST(ArchiveEdges, TarSizeEndingInABlankIsReadAsTheDigitsBeforeIt)
{
    // The size also tells where the next header starts, so a misread one would lose the members
    // after it too. The \0 in the second size is cut off by the string conversion; the zero-filled
    // block supplies it.
    const QByteArray tar = TarHeader("a.txt", "0000000001 ") + TarData("x") + TarHeader("b.txt", "00000000002\0") +
                           TarData("yy") + TarHeader("c.txt", "   3 ") + TarData("zzz");
    const Listing listing = ListArchiveBytes(QStringLiteral("blank.tar"), tar);
    ASSERT_EQ(listing.Entries.size(), 3U);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(listing.Entries[i].Path, QString(QLatin1Char('a' + i)) + QStringLiteral(".txt"));
        EXPECT_EQ(listing.Entries[i].Size, i + 1);
    }
    EXPECT_EQ(listing.Entries[0].Modified, QStringLiteral("2018-08-10 16:01:31"));
}

// A pax size overrides the header's (which cannot hold 8 GB and more) and tells
// how much data to skip; a global header applies to every member after it.
TEST(ArchiveEdges, TarPaxSizesAndGlobalHeaders)
{
    const QByteArray size = PaxRecord("size", "1000");
    const QByteArray global = PaxRecord("comment", "ignored");
    // Header sizes are octal, so the 13-byte size record is written as 15. The header of big
    // itself says 0: without the pax size its two blocks of b would be read as headers. Neither
    // pax header may appear as an entry.
    const QByteArray tar = TarHeader("pax_global_header", QByteArray::number(global.size(), 8), 'g') +
                           TarData(global) + TarHeader("PaxHeaders/big", QByteArray::number(size.size(), 8), 'x') +
                           TarData(size) + TarHeader("big", "00000000000") + TarData(QByteArray(1000, 'b')) +
                           TarHeader("after.txt", "00000000003") + TarData("abc");
    const Listing listing = ListArchiveBytes(QStringLiteral("pax.tar"), tar);
    ASSERT_EQ(listing.Entries.size(), 2U);
    EXPECT_EQ(listing.Entries[0].Path, QStringLiteral("big"));
    EXPECT_EQ(listing.Entries[0].Size, 1000);
    EXPECT_EQ(listing.Entries[1].Path, QStringLiteral("after.txt"));
    EXPECT_EQ(listing.Entries[1].Size, 3);
}

TEST(ArchiveEdges, DamagedHeadersStopWithoutLoopingOrGarbage)
{
    // Sizes that point back at their own head, a ZOO chain that points back, a
    // missing signature: each ends the listing after what was read.
    QByteArray rar = Rar();
    // Offset 25 is the head size of the first file, behind marker, main block, checksum, type and
    // flags. A size of 3 is less than the 7 bytes up to and including that field, so stepping by
    // it would land inside the same head.
    rar.replace(7 + 13 + 5, 2, Le(3, 2)); // first file head claims 3 bytes
    EXPECT_EQ(ListArchiveBytes(QStringLiteral("loop.rar"), rar).Entries.size(), 0U);
    QByteArray zoo = Zoo();
    // alpha.txt is read before its link is followed, so it is listed once and the chain then ends.
    zoo.replace(34 + 6, 4, Le(34, 4)); // first entry names itself as next
    EXPECT_EQ(ListArchiveBytes(QStringLiteral("loop.zoo"), zoo).Files().size(), 1U);
    EXPECT_EQ(ListArchiveBytes(QStringLiteral("nosig.cab"), QByteArray("MSCX") + QByteArray(60, '\0')).Entries.size(), 0U);
    EXPECT_EQ(ListArchiveBytes(QStringLiteral("empty.zip"), QByteArray()).Entries.size(), 0U);
}

} // namespace

namespace {

// A ZIP written to a pipe (as streaming writers and jar tools do): every local
// header has flag bit 3 and no sizes, which come in a descriptor after the data.
TEST(ArchiveEdges, ZipWithDataDescriptorsListsFromItsCentralDirectory)
{
    QByteArray zip;
    // Needs python3 on the machine. Its output goes to a pipe, where zipfile cannot seek back to
    // fill in sizes, and so it writes descriptors.
    ASSERT_EQ(TestSupport::Run(QStringLiteral("python3"),
                               {QStringLiteral("-c"),
                                QStringLiteral("import sys, zipfile\n"
                                               "z = zipfile.ZipFile(sys.stdout.buffer, 'w', zipfile.ZIP_DEFLATED)\n"
                                               "z.writestr('a.txt', 'hello' * 100)\n"
                                               "z.writestr('docs/b.txt', 'world' * 50)\n"
                                               "z.close()")},
                               &zip),
              0);
    // Guards the premise: the flags start at offset 6, and without bit 3 the checks below would
    // pass without touching the descriptor case.
    ASSERT_EQ(zip.at(6) & 0x8, 0x8); // the first local header announces a descriptor
    const Listing listing = ListArchiveBytes(QStringLiteral("stream.zip"), zip);
    const std::vector<ListedMember> files = listing.Files();
    ASSERT_EQ(files.size(), 2U);
    EXPECT_EQ(files[0].Path, QStringLiteral("a.txt"));
    EXPECT_EQ(files[0].Size, 500);
    EXPECT_EQ(files[1].Path, QStringLiteral("docs/b.txt"));
    EXPECT_EQ(files[1].Size, 250);
    // Behind a self-extractor's stub the directory is still found from the end record.
    EXPECT_EQ(ListArchiveBytes(QStringLiteral("stream.exe"), QByteArray("MZ stub") + zip).Files().size(), 2U);
}

} // namespace

namespace {

// Found by the fuzzer: a descriptor-marked local header whose end record points
// at a "central directory" before it; the walk must end instead of going round.
TEST(ArchiveEdges, ZipCentralDirectoryBehindTheWalkEndsTheListing)
{
    const QByteArray bytes = TestSupport::ReadFile(
        TestSupport::SourceDir() + QStringLiteral("/tests/scanning/archives/data/zip-descriptor-loop.zip"));
    // An unreadable file would give an empty listing, which also satisfies the upper bound below.
    ASSERT_FALSE(bytes.isEmpty());
    // Each central entry is listed once, before the walk meets the loop and ends.
    const Listing listing = ListArchiveBytes(QStringLiteral("loop.zip"), bytes);
    // Only an upper bound, since the point is that the call returns at all; going round the loop
    // would hang or add entries again.
    EXPECT_LE(listing.Entries.size(), 2U);
}

} // namespace

/*
 * Builds small HTML, PDF and compound Office documents in memory, writes them to disk and checks
 * the name and value lines a reader returns. The Office file is put together from the inside out:
 * property values become a property set stream, two such streams go into a mini stream, and the
 * sector tables and directory entries are written to match. The offsets and sector numbers in
 * these helpers depend on each other, so a change of layout in one place has to be carried through
 * the rest.
 */
#include "InfoTestUtil.h"
#include "scanning/info/FileInfoReaders.h"
#include "support/TestSupport.h"

#include <QtEndian>
#include <gtest/gtest.h>

using namespace quorbis;

namespace {

// The caller chooses the name because its extension takes part in the result: the same page gives
// lines as page.html and none as page.txt.
QList<PropertyLine> ReadText(ExtractorFunction extractor, const QString &name, const QByteArray &bytes)
{
    const QString path = TestSupport::NewFolder(QStringLiteral("doc")) + QLatin1Char('/') + name;
    TestSupport::WriteFile(path, bytes);
    return InfoTest::Run(extractor, path);
}

TEST(HtmInfoTest, TitleBaseAndMetas)
{
    const QByteArray page = "<html><HEAD>\n<Title>First line\r\n second line</title>\n"
                            "<base href=\"http://example.org/x/\">\n"
                            "<meta name=\"Keywords\" content=\"one, two\">\n"
                            "<META NAME=keywords CONTENT=three>\n"
                            "<meta name=\"Description\" content=\"A\npage\">\n</head>";
    // Line breaks in a value vanish without a space, so A and page become Apage, while the title
    // keeps the space that followed its break. Tag and attribute names match in any case, meta
    // names come out in lower case, and a repeated name gives a second line.
    const QList<PropertyLine> expected = {{QStringLiteral("Title"), QStringLiteral("First line second line")},
                                          {QStringLiteral("Base"), QStringLiteral("http://example.org/x/")},
                                          {QStringLiteral("Meta(keywords)"), QStringLiteral("one, two")},
                                          {QStringLiteral("Meta(keywords)"), QStringLiteral("three")},
                                          {QStringLiteral("Meta(description)"), QStringLiteral("Apage")}};
    EXPECT_EQ(ReadText(ReadHTMInfo, QStringLiteral("page.html"), page), expected);
    // A zero byte ends the text; a head beyond 4096 bytes is not seen.
    EXPECT_TRUE(ReadText(ReadHTMInfo, QStringLiteral("z.htm"), QByteArray("<p>", 3) + '\0' + page).isEmpty());
    EXPECT_TRUE(ReadText(ReadHTMInfo, QStringLiteral("far.htm"), QByteArray(4096, ' ') + page).isEmpty());
    EXPECT_TRUE(ReadText(ReadHTMInfo, QStringLiteral("page.txt"), page).isEmpty());
}

TEST(PdfInfoTest, DictionaryOneKeyPerLineVersusOneLine)
{
    const QByteArray head = "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n";
    const QByteArray perLine = head + "5 0 obj\n<<\n/Creator (Writer (v2)\n/Title (Annual report)\r\n"
                                      "/Producer (Lib 1.0)\n>>\nendobj\n%%EOF\n";
    const QList<PropertyLine> expected = {{QStringLiteral("Creator"), QStringLiteral("Writer (v2")},
                                          {QStringLiteral("Title"), QStringLiteral("Annual report")},
                                          {QStringLiteral("Producer"), QStringLiteral("Lib 1.0")}};
    EXPECT_EQ(ReadText(ReadPDFInfo, QStringLiteral("a.pdf"), perLine), expected);
    // With all keys on one line just Title is found and Producer is left out; the upper-case
    // extension is accepted.
    const QByteArray oneLine = head + "5 0 obj << /Title (Annual report) /Producer (Lib 1.0) >> endobj\n";
    EXPECT_EQ(ReadText(ReadPDFInfo, QStringLiteral("b.PDF"), oneLine),
              (QList<PropertyLine>{{QStringLiteral("Title"), QStringLiteral("Annual report")}}));
    EXPECT_TRUE(ReadText(ReadPDFInfo, QStringLiteral("c.pdf"), head).isEmpty());
    // Two whole keys are left here, but the dictionary is never closed, so nothing is reported.
    EXPECT_TRUE(ReadText(ReadPDFInfo, QStringLiteral("d.pdf"), perLine.left(perLine.indexOf("/Producer"))).isEmpty());
}

// A property set stream with one section: (id, type, value bytes) in order.
struct Property {
    std::uint32_t id;
    std::uint32_t type;
    QByteArray value;
};

QByteArray U32(std::uint32_t v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray PropertySet(const QList<Property> &properties)
{
    QByteArray values;
    QByteArray table;
    // Offsets count from the start of the section, whose first 8 bytes are its size and the number
    // of properties, followed by 8 bytes for each. With two properties the first value lies at 24;
    // if it takes 20 bytes, the next lies at 44.
    const std::uint32_t tableSize = 8 + 8 * static_cast<std::uint32_t>(properties.size());
    for (const Property &p : properties) {
        table += U32(p.id) + U32(tableSize + static_cast<std::uint32_t>(values.size()));
        values += U32(p.type) + p.value;
        while (values.size() % 4)
            values += '\0';
    }
    QByteArray section = U32(tableSize + static_cast<std::uint32_t>(values.size())) +
                         U32(static_cast<std::uint32_t>(properties.size())) + table + values;
    // The 4 + 4 + 16 + 4 bytes here, then 16 of format id and the 4 of the offset, make the 48 at
    // which the section starts.
    QByteArray header = QByteArray("\xFE\xFF\0\0", 4) + U32(0x20006) + QByteArray(16, '\0') + U32(1);
    return header + QByteArray(16, '\x11') + U32(48) + section;
}

QByteArray Text(const QByteArray &text)
{
    return U32(static_cast<std::uint32_t>(text.size() + 1)) + text + '\0';
}

QByteArray DirEntry(const QString &name, int type, std::uint32_t child, std::uint32_t right, std::uint32_t start,
                    std::uint32_t size)
{
    QByteArray e(128, '\0');
    for (qsizetype i = 0; i < name.size(); ++i)
        qToLittleEndian(name.at(i).unicode(), e.data() + 2 * i);
    // The name length is in bytes and includes the closing zero: Root Entry has 10 characters and
    // gives 22. The field is 64 bytes, so a name may have at most 31.
    qToLittleEndian(static_cast<std::uint16_t>(2 * (name.size() + 1)), e.data() + 64);
    e[66] = static_cast<char>(type);
    qToLittleEndian(0xFFFFFFFFu, e.data() + 68);
    qToLittleEndian(right, e.data() + 72);
    qToLittleEndian(child, e.data() + 76);
    qToLittleEndian(start, e.data() + 116);
    qToLittleEndian(size, e.data() + 120);
    return e;
}

// A compound file of 512-byte sectors: FAT, directory, mini FAT, then the mini
// stream holding the two small streams (each padded to 64-byte mini sectors).
QByteArray CompoundFile(const QByteArray &summary, const QByteArray &documentSummary)
{
    auto padded = [](QByteArray b, int unit) {
        while (b.size() % unit)
            b += '\0';
        return b;
    };
    // Both streams have to stay below the 4096 bytes set as cutoff in the header, as larger ones
    // are looked up in ordinary sectors.
    const QByteArray mini = padded(padded(summary, 64) + padded(documentSummary, 64), 512);
    const auto summarySectors = static_cast<std::uint32_t>(padded(summary, 64).size() / 64);
    const auto miniSectors = static_cast<std::uint32_t>(mini.size() / 64);
    const auto containerSectors = static_cast<std::uint32_t>(mini.size() / 512);

    QByteArray miniFat;
    // Each mini sector names the next, and 0xFFFFFFFE ends a chain. With 3 sectors for the summary
    // and 8 in all, the entries are 1, 2, end, 4, 5, 6, 7, end; the second stream's size keeps its
    // padding from being read.
    for (std::uint32_t i = 0; i < miniSectors; ++i)
        miniFat += U32(i + 1 == summarySectors || i + 1 == miniSectors ? 0xFFFFFFFE : i + 1);
    QByteArray fat = U32(0xFFFFFFFD) + U32(0xFFFFFFFE) + U32(0xFFFFFFFE);
    for (std::uint32_t i = 0; i < containerSectors; ++i)
        fat += U32(i + 1 == containerSectors ? 0xFFFFFFFE : 4 + i);

    QByteArray header = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(16, '\0');
    header += QByteArray("\x3E\0\x03\0\xFE\xFF\x09\0\x06\0", 10) + QByteArray(10, '\0');
    header += U32(1) + U32(1) + U32(0) + U32(4096) + U32(2) + U32(1) + U32(0xFFFFFFFE) + U32(0);
    header += U32(0);
    for (int i = 1; i < 109; ++i)
        header += U32(0xFFFFFFFF);

    QByteArray directory = DirEntry(QStringLiteral("Root Entry"), 5, 1, 0xFFFFFFFF, 3, static_cast<std::uint32_t>(mini.size()));
    directory += DirEntry(QStringLiteral("\x05SummaryInformation"), 2, 0xFFFFFFFF, 2, 0, static_cast<std::uint32_t>(summary.size()));
    directory += DirEntry(QStringLiteral("\x05" "DocumentSummaryInformation"), 2, 0xFFFFFFFF, 0xFFFFFFFF, summarySectors,
                          static_cast<std::uint32_t>(documentSummary.size()));
    directory += QByteArray(128, '\0');

    // The order must match the sector numbers above: FAT 0, directory 1, mini FAT 2, mini stream
    // from 3. Filling with 0xFF marks the remaining table entries as free.
    return header + padded(fat + QByteArray(512, '\xFF'), 512).left(512) + directory +
           (miniFat + QByteArray(512, '\xFF')).left(512) + mini;
}

TEST(DocInfoTest, BothSummarySetsInOrderWithCodePage)
{
    const QByteArray summary = PropertySet({{1, 2, QByteArray("\xE4\x04\0\0", 4)}, // code page 1252
                                            {4, 30, Text("J\xF6rg")},
                                            {2, 30, Text("")},
                                            {15, 3, U32(1234)},
                                            {18, 30, Text("Writer")},
                                            {16, 30, Text("not a number")}});
    const QByteArray documentSummary = PropertySet({{15, 30, Text("Quorbis Ltd")}, {5, 3, U32(0xFFFFFFFF)}});
    // The empty title and the number stored as text give no line, and 0xFFFFFFFF is read as
    // signed. Id 15 means Words in the first set and Company in the second.
    const QList<PropertyLine> expected = {{QStringLiteral("Author"), QStringLiteral("Jörg")},
                                          {QStringLiteral("Words"), QStringLiteral("1234")},
                                          {QStringLiteral("Application"), QStringLiteral("Writer")},
                                          {QStringLiteral("Company"), QStringLiteral("Quorbis Ltd")},
                                          {QStringLiteral("Lines"), QStringLiteral("-1")}};
    const QByteArray file = CompoundFile(summary, documentSummary);
    EXPECT_EQ(ReadText(ReadDOCInfo, QStringLiteral("letter.doc"), file), expected);

    // Cut anywhere, the reader stops quietly with no more than the whole file gives.
    for (qsizetype size = 0; size < file.size(); size += 64)
        EXPECT_LE(ReadText(ReadDOCInfo, QStringLiteral("cut.xls"), file.left(size)).size(), expected.size()) << size;
}

TEST(DocInfoTest, LoopingSectorChainsEnd)
{
    // Found by the fuzzer: a DIFAT chain pointing at itself with a count near 2^32.
    const QByteArray looping = TestSupport::ReadFile(TestSupport::SourceDir() + QStringLiteral("/tests/scanning/info/data/difat-loop.doc"));
    // If the file could not be read, the empty result below would prove nothing.
    ASSERT_FALSE(looping.isEmpty());
    EXPECT_TRUE(ReadText(ReadDOCInfo, QStringLiteral("loop.doc"), looping).isEmpty());
}

} // namespace

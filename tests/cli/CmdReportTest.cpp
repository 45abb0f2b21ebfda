// The report writers, on their own and through `qrb report`.

#include "QrbProcess.h"
#include "catalogue/QORBDatabase.h"
#include "output/ReportWriter.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace quorbis;

namespace {

// Compared byte for byte, spacing and CR LF included, both with the writer's direct output and
// with a file made by qrb report. A change to the style sheet has to be made here as well.
const char kStyleLines[] =
    "<STYLE>\r\n"
    "  Body         {font-size:  70%; font-family: Verdana, Arial, Helvetica, Sans Serif}\r\n"
    "  Table        {font-size: 100%; font-family: Verdana, Arial, Helvetica, Sans Serif}\r\n"
    "  Table.Qorbis {width: 100%; padding: 2; border: 1px solid #666699}\r\n"
    "  Table.Qorbis TH {font-weight: bold; background: #000066; color: #FFFFFF}\r\n"
    "  Table.Qorbis TD {}\r\n"
    "  Table.Qorbis TR {vertical-align: top}\r\n"
    "</STYLE>\r\n";

TEST(ReportWriter, WholeDocumentsOfOneRow)
{
    const ReportTable table{{QStringLiteral("Name"), QStringLiteral("Say \"hi\"")},
                            {{QStringLiteral("a & <b>"), QString()}}};
    // Title, captions and cells are each given characters that HTML reserves, so an escape left
    // out in one place shows up. The null second cell still gets its TD pair, which keeps the
    // columns aligned. The caption's backslashes pass through unchanged.
    EXPECT_EQ(ReportBytes(HtmlReportLines(QStringLiteral("T<1>"), QStringLiteral("CD\\x\\"), table)),
              QByteArray("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n"
                         "<HTML>\r\n<HEAD>\r\n<TITLE>T&lt;1&gt;</TITLE>\r\n")
                  + kStyleLines
                  + "</HEAD>\r\n<BODY>\r\n<P><CENTER><B>CD\\x\\</B></CENTER></P>\r\n"
                    "<TABLE CLASS=\"Qorbis\">\r\n<TR>\r\n<TH>Name</TH>\r\n<TH>Say &quot;hi&quot;</TH>\r\n</TR>\r\n"
                    "<TR>\r\n<TD>a &amp; &lt;b&gt;</TD>\r\n<TD></TD>\r\n</TR>\r\n"
                    "</TABLE>\r\n</BODY>\r\n</HTML>\r\n");
    EXPECT_EQ(ReportBytes(XmlReportLines(table)),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<FolderReport>\r\n<File>\r\n"
                         "<Field Name=\"Name\">a &amp; &lt;b&gt;</Field>\r\n"
                         "<Field Name=\"Say &quot;hi&quot;\"></Field>\r\n</File>\r\n</FolderReport>\r\n"));
    // Quotes inside a cell are doubled and the cell is then wrapped, so Say "hi" ends in three
    // quotes. The empty last cell leaves only the comma before it.
    EXPECT_EQ(ReportBytes(TextReportLines(table)), QByteArray("Name,\"Say \"\"hi\"\"\"\r\n\"a & <b>\",\r\n"));
}

TEST(ReportWriter, CommaTextQuoting)
{
    // A space, comma, quote, tab or line break makes the item quoted; Cyrillic letters do not. An
    // empty item stays empty rather than becoming a pair of quotes.
    const std::pair<QString, QString> cases[] = {
        {QString(), QString()},
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QStringLiteral("a b"), QStringLiteral("\"a b\"")},
        {QStringLiteral("a,b"), QStringLiteral("\"a,b\"")},
        {QStringLiteral("say \"x\""), QStringLiteral("\"say \"\"x\"\"\"")},
        {QStringLiteral("l1\r\nl2"), QStringLiteral("\"l1\r\nl2\"")},
        {QStringLiteral("tab\there"), QStringLiteral("\"tab\there\"")},
        {QStringLiteral("имя"), QStringLiteral("имя")},
    };
    for (const auto &[item, expected] : cases)
        EXPECT_EQ(CommaTextItem(item), expected) << item.toStdString();
}

// Builds a fresh catalogue for each test: Docs and Empty at the top, Sub and three files in Docs,
// deep.bin and pack.zip in Sub, inner.txt in pack.zip. Entries are added neither by name nor
// folders first, so a report that merely kept the order of creation would fail.
class CmdReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = TestSupport::NewFolder(QStringLiteral("report"));
        m_file = m_folder + QStringLiteral("/report.qrb");
        const QrbResult created = Qrb({QStringLiteral("create"), m_file});
        ASSERT_EQ(created.code, 0) << created.err.toStdString();
        // Local to SetUp, so this handle is gone before a test starts qrb as a separate process on
        // the same file.
        TQORBDatabase db;
        ASSERT_TRUE(db.Open(m_file));
        m_docs = AddEntry(db, 0, QStringLiteral("Docs"), faDirectory, {});
        m_empty = AddEntry(db, 0, QStringLiteral("Empty"), faDirectory, {});
        AddEntry(db, m_docs, QStringLiteral("x&<y>.txt"), 0, QStringLiteral("one\r\ntwo"));
        AddEntry(db, m_docs, QStringLiteral("a b.txt"), 0, QStringLiteral("bell\x07here"));
        AddEntry(db, m_docs, QStringLiteral("имя.txt"), 0, {});
        m_sub = AddEntry(db, m_docs, QStringLiteral("Sub"), faDirectory, {});
        // Written out by hand because AddEntry gives every entry 2048 bytes and no date, while the
        // exact-value test needs an odd size and a time of day.
        FilePtr deep = TQORBFile::Acquire(db.CreateEntry(m_sub));
        deep->Name = QStringLiteral("deep.bin");
        deep->FileSize = 1234567;
        deep->Modified = 45000.5; // 2023-03-15 12:00
        db.WriteEntry(*deep);
        // An archive is a file with members below it.
        const std::int32_t pack = AddEntry(db, m_sub, QStringLiteral("pack.zip"), 0, {});
        AddEntry(db, pack, QStringLiteral("inner.txt"), 0, {});
        db.Commit();
    }

    // Returns the new ID so that it can serve as the parent of later entries; parent 0 is the top
    // level. Folders get the 2048 bytes too, but reports show the sum of their contents instead,
    // which is why Empty is expected with size 0.
    static std::int32_t AddEntry(TQORBDatabase &db, std::int32_t parent, const QString &name,
                                 std::uint32_t attributes, const QString &comment)
    {
        FilePtr file = TQORBFile::Acquire(db.CreateEntry(parent));
        file->Name = name;
        file->Attributes = attributes;
        file->FileSize = 2048;
        file->Comment = comment;
        db.WriteEntry(*file);
        db.WriteNotes(*file);
        return file->ID;
    }

    QByteArray Report(std::int32_t id, const QString &format, const QStringList &options = {})
    {
        const QString output = m_folder + QStringLiteral("/out.") + format;
        const QrbResult result = Qrb(QStringList{QStringLiteral("report"), m_file, QString::number(id), output,
                                                 QStringLiteral("--format"), format}
                                     + options);
        // EXPECT rather than ASSERT, since the fatal form cannot be used in a function that
        // returns a value. If the file does not open, the result is empty and the caller's
        // comparisons fail as well. Opened without text mode, it keeps its CR LF for them.
        EXPECT_EQ(result.code, 0) << result.err.toStdString();
        QFile file(output);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    QString m_folder;
    QString m_file;
    std::int32_t m_docs = 0;
    std::int32_t m_empty = 0;
    std::int32_t m_sub = 0;
};

// The nine columns of a plain report. With --subfolders a Path column goes in front of these.
const char kCaptions[] = "Name,Size,Attributes,Created,Modified,Accessed,Attach,Description,Comment\r\n";

TEST_F(CmdReportTest, EmptyFolderGivesTheFramesOnly)
{
    EXPECT_EQ(Report(m_empty, QStringLiteral("text")), QByteArray(kCaptions));
    EXPECT_EQ(Report(m_empty, QStringLiteral("xml")),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<FolderReport>\r\n</FolderReport>\r\n"));
    // The heading is the folder's path with a closing backslash, and the caption row is there even
    // with no rows to follow.
    const QByteArray html = Report(m_empty, QStringLiteral("html"));
    EXPECT_TRUE(html.contains("<P><CENTER><B>Empty\\</B></CENTER></P>\r\n<TABLE CLASS=\"Qorbis\">\r\n<TR>\r\n"
                              "<TH>Name</TH>\r\n"));
    EXPECT_TRUE(html.endsWith("<TH>Comment</TH>\r\n</TR>\r\n</TABLE>\r\n</BODY>\r\n</HTML>\r\n")) << html.constData();
    EXPECT_TRUE(html.contains(kStyleLines));
}

TEST_F(CmdReportTest, RowsInFilesOrderWithEscapesAndQuoting)
{
    const QByteArray text = Report(m_docs, QStringLiteral("text"));
    // Splitting at LF alone leaves a CR on each piece and cuts the two-line comment in half, so
    // the row of x&<y>.txt takes up pieces 3 and 4 and имя.txt moves to 5.
    const QList<QByteArray> lines = text.split('\n');
    ASSERT_GE(lines.size(), 5) << text.constData();
    EXPECT_EQ(lines.at(0) + '\n', QByteArray(kCaptions));
    // Folders first, then by name; every column, the hidden ones too.
    EXPECT_TRUE(lines.at(1).startsWith("Sub,")) << lines.at(1).constData();
    EXPECT_TRUE(lines.at(2).startsWith("\"a b.txt\",")) << lines.at(2).constData();
    // Plain text keeps the bell and quotes the cell for it, while XML drops the character. The
    // escape \x07 ends before the h, which is no hex digit.
    EXPECT_TRUE(lines.at(2).endsWith(",\"bell\x07here\"\r")) << lines.at(2).constData();
    // The comment with a line break stays inside its quoted cell.
    // No dates and no attachment leave nothing between their commas.
    EXPECT_TRUE(lines.at(3).startsWith("x&<y>.txt,\"2 KB\",------,,,,,\"")) << lines.at(3).constData();
    // The quote closing the prefix checked above opens the Description cell: four empty cells,
    // Created to Attach, lie between the five commas. The comment starts only here, and this CR
    // belongs to its own line break.
    EXPECT_EQ(lines.at(3).right(6), QByteArray(",\"one\r"));
    EXPECT_TRUE(lines.at(4).startsWith("two\"\r")) << lines.at(4).constData();
    EXPECT_TRUE(lines.at(5).startsWith("имя.txt,")) << lines.at(5).constData();

    const QByteArray html = Report(m_docs, QStringLiteral("html"));
    EXPECT_TRUE(html.contains("<P><CENTER><B>Docs\\</B></CENTER></P>"));
    EXPECT_TRUE(html.contains("<TD>x&amp;&lt;y&gt;.txt</TD>\r\n"));
    EXPECT_TRUE(html.contains("<TD>one\r\ntwo</TD>\r\n"));
    EXPECT_TRUE(html.contains(QStringLiteral("<TD>имя.txt</TD>").toUtf8()));

    const QByteArray xml = Report(m_docs, QStringLiteral("xml"));
    EXPECT_TRUE(xml.contains("<Field Name=\"Name\">x&amp;&lt;y&gt;.txt</Field>\r\n"));
    // The bell is left out so that the document stays well-formed.
    EXPECT_TRUE(xml.contains("<Field Name=\"Comment\">bellhere</Field>\r\n"));
    // Reading the document back shows that the escapes undo to the original names. Each column is
    // a Field element, so only those whose Name attribute is itself "Name" are collected.
    QXmlStreamReader reader(xml);
    QStringList names;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.attributes().value(QStringLiteral("Name")) == QStringLiteral("Name"))
            names << reader.readElementText();
    }
    // atEnd() is also true after a parse error, so the loop alone would not reveal a broken
    // document.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Sub"), QStringLiteral("a b.txt"), QStringLiteral("x&<y>.txt"),
                                  QStringLiteral("имя.txt")}));
}

TEST_F(CmdReportTest, AWholeBranchInTreeOrderWithPathsAndExactValues)
{
    const QByteArray text = Report(0, QStringLiteral("text"), {QStringLiteral("--subfolders"), QStringLiteral("--exact")});
    QList<QByteArray> lines = text.split('\n');
    ASSERT_EQ(lines.takeLast(), QByteArray()); // the last line ends with CR LF too
    // Each folder (or archive) before what it holds; a folder's entries folders first, then by name.
    const QByteArray expected[] = {
        QByteArray("Path,") + QByteArray(kCaptions).chopped(2),
        // A folder's size is what it holds below it (its archives' members not again).
        ",Docs,1242759,",
        "Docs\\,Sub,1236615,",
        "Docs\\Sub\\,deep.bin,1234567,------,,2023-03-15T12:00:00,,",
        "Docs\\Sub\\,pack.zip,2048,",
        "Docs\\Sub\\pack.zip\\,inner.txt,2048,", // an archive's members below it
        "Docs\\,\"a b.txt\",2048,",
        "Docs\\,x&<y>.txt,2048,",
        "two\"", // the rest of x&<y>.txt's two-line comment
        "Docs\\,имя.txt,2048,",
        ",Empty,0,",
    };
    // Has to hold before the loop, which indexes both lists by the same number.
    ASSERT_EQ(lines.size(), std::size(expected)) << text.constData();
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_TRUE(lines.at(static_cast<int>(i)).startsWith(expected[i]))
            << i << ": " << lines.at(static_cast<int>(i)).constData();

    // Without --exact the cells are the window's; HTML keeps them for people in any case.
    EXPECT_TRUE(Report(m_sub, QStringLiteral("text"), {QStringLiteral("--subfolders")}).contains("\n,deep.bin,\"1 206 KB\""));
    const QByteArray html = Report(m_docs, QStringLiteral("html"), {QStringLiteral("--subfolders"), QStringLiteral("--exact")});
    EXPECT_TRUE(html.contains("<TH>Path</TH>\r\n<TH>Name</TH>"));
    EXPECT_TRUE(html.contains("<TD>Sub\\</TD>\r\n<TD>deep.bin</TD>\r\n<TD>1 206 KB</TD>")) << html.constData();
    const QByteArray xml = Report(m_docs, QStringLiteral("xml"), {QStringLiteral("--subfolders"), QStringLiteral("--exact")});
    EXPECT_TRUE(xml.contains("<Field Name=\"Path\">Sub\\</Field>\r\n<Field Name=\"Name\">deep.bin</Field>\r\n"
                             "<Field Name=\"Size\">1234567</Field>"))
        << xml.constData();
}

TEST_F(CmdReportTest, RefusesWrongUseAndUnwritableFile)
{
    // The first three rows lack a format, name an unknown one or lack the output file, all wrong
    // use with code 2. The last two are well formed but fail on the data, an ID not in the
    // catalogue and a folder that does not exist, with code 1.
    const std::pair<QStringList, int> cases[] = {
        {{QStringLiteral("report"), m_file, QString::number(m_docs), m_folder + QStringLiteral("/r.txt")}, 2},
        {{QStringLiteral("report"), m_file, QString::number(m_docs), m_folder + QStringLiteral("/r.txt"),
          QStringLiteral("--format"), QStringLiteral("pdf")}, 2},
        {{QStringLiteral("report"), m_file, QString::number(m_docs), QStringLiteral("--format"),
          QStringLiteral("xml")}, 2},
        {{QStringLiteral("report"), m_file, QStringLiteral("9999"), m_folder + QStringLiteral("/r.txt"),
          QStringLiteral("--format"), QStringLiteral("text")}, 1},
        {{QStringLiteral("report"), m_file, QString::number(m_docs), m_folder + QStringLiteral("/no/such/r.txt"),
          QStringLiteral("--format"), QStringLiteral("text")}, 1},
    };
    for (const auto &[args, code] : cases) {
        const QrbResult result = Qrb(args);
        EXPECT_EQ(result.code, code) << args.join(QLatin1Char(' ')).toStdString();
        // Each refusal also has to say something on standard error, not just return its code.
        EXPECT_FALSE(result.err.isEmpty());
    }
}

} // namespace

// The report wizard: its pages and buttons, and the files it writes.

#include "browser/BrowserCatalogue.h"
#include "browser/BrowserWindow.h"
#include "catalogue/CatalogueOwner.h"
#include "catalogue/QORBDatabase.h"
#include "output/gui/DialogReport.h"
#include "shell/Languager.h"
#include "support/OwnerOpen.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace quorbis;

namespace {

// Back, Next, OK, Cancel: which are enabled.
std::array<bool, 4> Buttons(QWidget &dialog)
{
    return {Child<QPushButton>(dialog, "btnBack")->isEnabled(), Child<QPushButton>(dialog, "btnNext")->isEnabled(),
            Child<QPushButton>(dialog, "btnOK")->isEnabled(), Child<QPushButton>(dialog, "btnCancel")->isEnabled()};
}

class DialogReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = TestSupport::NewFolder(QStringLiteral("report-wizard"));
        const QString fileName = m_folder + QStringLiteral("/r.qrb");
        ASSERT_TRUE(TQORBDatabase::CreateDatabase(fileName));
        {
            // The writing database is closed before m_owner opens the same file.
            TQORBDatabase db;
            ASSERT_TRUE(db.Open(fileName));
            FilePtr cd = TQORBFile::Acquire(db.CreateEntry(0));
            cd->Name = QStringLiteral("CD & 1");
            cd->Attributes = faDirectory;
            db.WriteEntry(*cd);
            m_cd = cd->ID;
            FilePtr sub = TQORBFile::Acquire(db.CreateEntry(m_cd));
            sub->Name = QStringLiteral("Sub");
            sub->Attributes = faDirectory;
            db.WriteEntry(*sub);
            FilePtr deep = TQORBFile::Acquire(db.CreateEntry(sub->ID));
            deep->Name = QStringLiteral("deep.bin");
            deep->FileSize = 1234567;
            // The whole part counts days from 1899-12-30 and the fraction is the time of day, so
            // .5 is noon.
            deep->Modified = 45000.5; // 2023-03-15 12:00
            db.WriteEntry(*deep);
            db.Close();
        }
        ASSERT_TRUE(TestSupport::OpenInOwner(m_owner, fileName));
    }

    // Headings and rows as finished text, the way a list window would hand them over. The name
    // with a space needs quotes in the text report, and the empty comment shows that a blank cell
    // still gets its field.
    ReportTable Table() const
    {
        return {{QStringLiteral("Name"), QStringLiteral("Comment")},
                {{QStringLiteral("b.txt"), QStringLiteral("x")}, {QStringLiteral("a c.txt"), QString()}}};
    }

    QString m_folder;
    std::int32_t m_cd = 0;
    CatalogueOwner m_owner;
};

TEST_F(DialogReportTest, PagesAndButtons)
{
    TDialogReport dialog(m_owner, m_cd, Table(), nullptr);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Produce report"));
    EXPECT_EQ(dialog.property("helpTopic").toString(), QStringLiteral("Folders/Report.html"));
    EXPECT_EQ(dialog.CurrentPage(), TDialogReport::PageType);
    EXPECT_TRUE(Child<QRadioButton>(dialog, "rbReportHTML")->isChecked());
    // On the first page there is nothing to go back to and nothing to confirm, so only Next and
    // Cancel are enabled.
    EXPECT_EQ(Buttons(dialog), (std::array<bool, 4>{false, true, false, true}));

    // Each type opens its own page; only HTML opens its file by default.
    const std::tuple<const char *, int, const char *, bool> types[] = {
        {"rbReportHTML", TDialogReport::PageHtml, "dxchckOpenHTML", true},
        {"rbReportXML", TDialogReport::PageXml, "dxchckOpenXML", false},
        {"rbReportText", TDialogReport::PageText, "dxchckOpenText", false},
    };
    for (const auto &[radio, page, check, open] : types) {
        Child<QRadioButton>(dialog, radio)->setChecked(true);
        Child<QPushButton>(dialog, "btnNext")->click();
        EXPECT_EQ(dialog.CurrentPage(), page) << radio;
        EXPECT_EQ(Child<QCheckBox>(dialog, check)->isChecked(), open) << check;
        EXPECT_EQ(Buttons(dialog), (std::array<bool, 4>{true, true, false, true})) << radio;
        // Back returns to the type page, where the loop can pick the next radio button in the same
        // dialog.
        Child<QPushButton>(dialog, "btnBack")->click();
        EXPECT_EQ(dialog.CurrentPage(), TDialogReport::PageType);
    }

    // An empty box is refused with a warning before anything is written.
    Child<QRadioButton>(dialog, "rbReportXML")->setChecked(true);
    // This Next only opens the XML page, whose file box has not been filled; the Next after it is
    // the one that is refused.
    Child<QPushButton>(dialog, "btnNext")->click();
    std::vector<ShownBox> shown;
    // The answer is arranged first, because the click below brings up the warning, which needs an
    // answer before the test can go on.
    AnswerMessageBoxes({QMessageBox::Ok}, nullptr, &shown);
    Child<QPushButton>(dialog, "btnNext")->click();
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown.front().icon, QMessageBox::Warning);
    EXPECT_EQ(shown.front().title, QStringLiteral("Talvern Quorbis"));
    EXPECT_EQ(shown.front().text, TLanguager::Instance().GetText(QStringLiteral("msgErrFileMissed")));
    // The refusal leaves the user on the page with the empty box, so the name can be typed and
    // Next clicked again.
    EXPECT_EQ(dialog.CurrentPage(), TDialogReport::PageXml);
}

TEST_F(DialogReportTest, WritesTheChosenReportOrShowsTheErrorPage)
{
    struct Case {
        const char *radio;
        const char *edit;
        const char *check;
        QString file;
        int page;
        QByteArray expected; // a part of the file ("" when none is written)
    };
    // HTML escapes the ampersand and heads the table with the folder's path, XML writes an empty
    // element for the blank comment, and text puts quotes around the name with a space only. The
    // last case names a folder that was never created, so the file cannot be opened and the error
    // page must appear.
    const Case cases[] = {
        {"rbReportHTML", "edtOutputHTML", "dxchckOpenHTML", m_folder + QStringLiteral("/r.htm"), TDialogReport::PageDone,
         "<P><CENTER><B>CD &amp; 1\\</B></CENTER></P>\r\n<TABLE CLASS=\"Qorbis\">\r\n<TR>\r\n<TH>Name</TH>\r\n"
         "<TH>Comment</TH>\r\n</TR>\r\n<TR>\r\n<TD>b.txt</TD>\r\n<TD>x</TD>\r\n</TR>\r\n"},
        {"rbReportXML", "edtOutputXML", "dxchckOpenXML", m_folder + QStringLiteral("/r.xml"), TDialogReport::PageDone,
         "<File>\r\n<Field Name=\"Name\">a c.txt</Field>\r\n<Field Name=\"Comment\"></Field>\r\n</File>\r\n"},
        {"rbReportText", "edtOutputText", "dxchckOpenText", m_folder + QStringLiteral("/r.txt"), TDialogReport::PageDone,
         "Name,Comment\r\nb.txt,x\r\n\"a c.txt\",\r\n"},
        {"rbReportText", "edtOutputText", "dxchckOpenText", m_folder + QStringLiteral("/none/r.txt"),
         TDialogReport::PageError, ""},
    };
    for (const Case &c : cases) {
        TDialogReport dialog(m_owner, m_cd, Table(), nullptr);
        dialog.show();
        Child<QRadioButton>(dialog, c.radio)->setChecked(true);
        Child<QPushButton>(dialog, "btnNext")->click();
        Child<QLineEdit>(dialog, c.edit)->setText(c.file);
        // HTML would open its file by default. The box is cleared for every type so that the test
        // starts no viewer.
        Child<QCheckBox>(dialog, c.check)->setChecked(false);
        Child<QPushButton>(dialog, "btnNext")->click();
        // The report is finished some time after the click. The comparison relies on PageDone and
        // PageError coming after the other pages in the enumeration, so either outcome ends the
        // wait.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.CurrentPage() >= TDialogReport::PageDone; }, 30000)) << c.radio;
        EXPECT_EQ(dialog.CurrentPage(), c.page) << c.file.toStdString();
        const bool done = c.page == TDialogReport::PageDone;
        // After success only OK is left, after an error only Cancel; neither page leads back.
        EXPECT_EQ(Buttons(dialog), (std::array<bool, 4>{false, false, done, !done})) << c.file.toStdString();
        QFile written(c.file);
        // The file must exist exactly when the wizard reports success, so the error case also
        // proves that nothing was left behind.
        EXPECT_EQ(written.open(QIODevice::ReadOnly), done);
        EXPECT_TRUE(written.readAll().contains(c.expected)) << c.file.toStdString();
    }
}

TEST_F(DialogReportTest, SubfoldersAndExactValuesAreReadFromTheCatalogue)
{
    struct Case {
        const char *radio;
        const char *edit;
        const char *check;
        const char *file;
        QByteArray expected;
    };
    // The path comes first in every row, quoted for its spaces. Sub has no size of its own and
    // shows the 1234567 bytes of the file below it. Text gets exact bytes and an ISO date, while
    // HTML shows 1234567 / 1024 = 1205.6 as 1 206 KB although exact values are asked for.
    const Case cases[] = {
        {"rbReportText", "edtOutputText", "dxchckOpenText", "/branch.txt",
         "\"CD & 1\\\",Sub,1234567,------,,,,,folder,\r\n\"CD & 1\\Sub\\\",deep.bin,1234567,------,,2023-03-15T12:00:00,"},
        // HTML keeps the window's sizes and dates; the path column is there too.
        {"rbReportHTML", "edtOutputHTML", "dxchckOpenHTML", "/branch.htm",
         "<TD>CD &amp; 1\\Sub\\</TD>\r\n<TD>deep.bin</TD>\r\n<TD>1 206 KB</TD>"},
    };
    for (const Case &c : cases) {
        // Folder 0 is the top of the catalogue. The rows from Table() do not appear in the
        // expected parts, since with subfolders included the entries are read from the catalogue.
        TDialogReport dialog(m_owner, 0, Table(), nullptr);
        dialog.show();
        Child<QRadioButton>(dialog, c.radio)->setChecked(true);
        Child<QCheckBox>(dialog, "chkIncludeSubfolders")->setChecked(true);
        Child<QCheckBox>(dialog, "chkExactValues")->setChecked(true);
        Child<QPushButton>(dialog, "btnNext")->click();
        const QString fileName = m_folder + QString::fromLatin1(c.file);
        Child<QLineEdit>(dialog, c.edit)->setText(fileName);
        Child<QCheckBox>(dialog, c.check)->setChecked(false);
        Child<QPushButton>(dialog, "btnNext")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.CurrentPage() >= TDialogReport::PageDone; }, 30000));
        // An ASSERT, because the error page also ends the wait and there would be no file to
        // compare.
        ASSERT_EQ(dialog.CurrentPage(), TDialogReport::PageDone);
        QFile written(fileName);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        EXPECT_TRUE(bytes.contains(c.expected)) << bytes.constData();
    }
}

} // namespace

namespace {

// The main window's Report... over the Files list as shown: its order, every column.
TEST(MainWindowReport, WritesTheFilesListAsShownHiddenColumnsIncluded)
{
    const BrowserCatalogue catalogue = MakeBrowserCatalogue(QStringLiteral("report-window"));
    TDialogMain window;
    ShowActive(window);
    ASSERT_EQ(OpenAndSettle(window, catalogue.fileName), TDialogMain::OpenResult::Opened);
    // The first folder is selected and the window left to settle, so that the Files list is loaded
    // before it is sorted and reported.
    FolderView(window).setFocus();
    FolderView(window).setCurrentIndex(FolderModel(window).item(0)->index());
    ASSERT_TRUE(Settle(window));
    EntryListModel &files = FilesModel(window);
    // With a single row any order would look right, so the sort below would prove nothing.
    ASSERT_GT(files.rowCount(), 1);
    // SectionOf turns the column's identifier into its section in this model, which is what sort()
    // expects. Descending size gives the report an order chosen here to follow.
    files.sort(files.SectionOf(EntryListModel::ColSize), Qt::DescendingOrder);

    const QString output = TestSupport::NewFolder(QStringLiteral("report-window-out")) + QStringLiteral("/r.txt");
    // Through the pages to Done, then OK; the wizard is a window of its own while it runs.
    const TestPoll answer([output] {
        auto *dialog = qobject_cast<TDialogReport *>(QApplication::activeModalWidget());
        if (!dialog)
            return false;
        // One call goes from the type page through the text page and starts the report. Later
        // calls find another page and skip this block, so nothing is clicked twice. The box for
        // opening the file is left alone, as it is off by default for text.
        if (dialog->CurrentPage() == TDialogReport::PageType) {
            dialog->findChild<QRadioButton *>(QStringLiteral("rbReportText"))->setChecked(true);
            dialog->findChild<QPushButton *>(QStringLiteral("btnNext"))->click();
            dialog->findChild<QLineEdit *>(QStringLiteral("edtOutputText"))->setText(output);
            dialog->findChild<QPushButton *>(QStringLiteral("btnNext"))->click();
        }
        // The report may still be being written; OK is clicked only once the Done page shows.
        if (dialog->CurrentPage() != TDialogReport::PageDone)
            return false;
        dialog->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
        return true;
    });
    window.Action(QStringLiteral("actFolderReport"))->trigger();
    // Fails the test if the wizard has not been brought to Done and confirmed within a minute.
    ASSERT_TRUE(answer.Wait(60000));

    QStringList expected;
    QStringList captions;
    // The expected text is built from what the model displays, with CommaTextItem applied to each
    // caption and cell. The loop runs over the model's columns, not the view's, and so takes in
    // the hidden ones.
    for (int column = 0; column < files.columnCount(); ++column)
        captions << CommaTextItem(files.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    expected << captions.join(QLatin1Char(','));
    // The rows are read in the model's present order, which is the descending size set above.
    for (int row = 0; row < files.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < files.columnCount(); ++column)
            cells << CommaTextItem(files.index(row, column).data().toString());
        expected << cells.join(QLatin1Char(','));
    }
    QFile file(output);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The whole file is compared, so an extra row, a different order or another line ending would
    // fail here.
    EXPECT_EQ(file.readAll(), ReportBytes(expected));
    EXPECT_TRUE(expected.front().contains(QStringLiteral("Created"))); // hidden at first, still reported
    // The catalogue is closed and its remaining work settled before the window is destroyed at the
    // end of the test.
    window.CloseDatabase();
    EXPECT_TRUE(Settle(window));
}

} // namespace

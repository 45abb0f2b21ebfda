// The maintenance tools' dialogs over real catalogues: the rows each one shows, the
// commands enabled per state, the refusal of a file in use, runs to their result
// message, the total's figures, an export through the window's catalogue owner, a
// cancel while the worker waits for a password, and the main window's commands.

#include "browser/BrowserWindow.h"
#include "catalogue/CatalogueOwner.h"
#include "catalogue/QORBDatabase.h"
#include "entry/QORBFile.h"
#include "shell/ShrUtils.h"
#include "shell/gui/FormHelpers.h"
#include "support/ImmutableFile.h"
#include "support/OwnerOpen.h"
#include "support/TestSupport.h"
#include "tools/gui/DialogCompress.h"
#include "tools/gui/DialogExport.h"
#include "tools/gui/DialogImport.h"
#include "tools/gui/DialogRepair.h"
#include "tools/gui/DialogTotal.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <future>
#include <gtest/gtest.h>

using namespace quorbis;

namespace {

// A catalogue: folder "F" with files of 1 000 and 2 000 000 bytes and a subfolder "S"
// holding one file, and a top-level file beside F.
struct SmallCatalogue {
    QString fileName;
    // ID of folder F. The tests pass it to the tools as the folder to work on, while ID 0 stands
    // for the top level of a catalogue.
    std::int32_t folderF = 0;
};

// Builds the file in a new folder and hands back its path together with the ID of F. The checks in
// here are EXPECT, since a gtest ASSERT can't be used in a function that returns a value.
SmallCatalogue MakeCatalogue(const QString &folderName, const QString &password = {})
{
    SmallCatalogue made;
    made.fileName = TestSupport::NewFolder(folderName) + QStringLiteral("/disks.qrb");
    EXPECT_TRUE(TQORBDatabase::CreateDatabase(made.fileName));
    TQORBDatabase db;
    EXPECT_TRUE(db.Open(made.fileName));
    // Creates an empty entry under the parent, fills in its fields, then writes the entry and its
    // notes. The returned ID lets a later call put entries inside this one, as is done for F and
    // S.
    const auto add = [&db](std::int32_t parent, const char *name, std::uint32_t attributes, std::int64_t size) {
        FilePtr file = TQORBFile::Acquire(db.CreateEntry(parent));
        file->Name = QString::fromLatin1(name);
        file->Attributes = attributes;
        file->FileSize = size;
        file->Modified = 36526.5;
        db.WriteEntry(*file);
        db.WriteNotes(*file);
        return file->ID;
    };
    // The tests count on this exact tree. Six entries in total make Compress end at 6; the four
    // below F (a.bin, b.bin, S, c.txt) make Total, Export and Import end at 4. The sizes below F
    // add up to 1 000 + 2 000 000 + 0 = 2 001 000. An entry added here changes those expected
    // figures.
    made.folderF = add(0, "F", faDirectory, 0);
    add(made.folderF, "a.bin", faArchive, 1000);
    add(made.folderF, "b.bin", faArchive, 2000000);
    const std::int32_t sub = add(made.folderF, "S", faDirectory, 0);
    // Lies one level deeper than the other files, so the count of 4 is reached only if a run goes
    // down into S. Its size of 0 leaves the byte total as it is.
    add(sub, "c.txt", faArchive, 0);
    // Lies outside F: a total that strayed beyond the chosen folder would come to 2 001 007 bytes
    // and a count above 4.
    add(0, "top.txt", faArchive, 7);
    if (!password.isEmpty())
        db.SetPassword(password);
    // Closed before the path is handed out, because a catalogue still open in this process is
    // refused by the tools with msgErrDatabaseShare.
    db.Close();
    return made;
}

// The names of an entry's children, in ID order.
QStringList ChildNames(TQORBDatabase &db, std::int32_t parent)
{
    std::vector<std::int32_t> ids;
    db.ReadChildIDs(parent, ids);
    QStringList names;
    // The names keep the order in which ReadChildIDs gives the IDs. Callers compare whole lists,
    // so order counts as well as content.
    for (const std::int32_t id : ids) {
        FilePtr file = TQORBFile::Acquire(id);
        db.ReadEntry(*file);
        names << file->Name;
    }
    return names;
}

QString EditText(QWidget &dialog, const char *name)
{
    return Child<QLineEdit>(dialog, name)->text();
}

// Clicks Start, answers the result box with OK and waits for the run's end; the box shown.
ShownBox RunToResult(CatalogueJobDialog &dialog)
{
    std::vector<ShownBox> shown;
    // The answer is set up before the click, since a refusal shows its box while the click is
    // still being handled.
    AnswerMessageBoxes({QMessageBox::Ok}, nullptr, &shown);
    Child<QPushButton>(dialog, "btnStart")->click();
    // Waits for both conditions, so the caller finds the dialog idle and the box recorded
    // whichever comes first. qWaitFor keeps events running, which the queued end of the run needs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.IsRunning() && !shown.empty(); }, 60000));
    // After a timeout the list may be empty, and front() on an empty vector is undefined. An empty
    // box makes the caller's text comparison fail instead.
    return shown.empty() ? ShownBox{} : shown.front();
}

// An open catalogue owner, as the main window has one.
class OwnerFixture : public ::testing::Test {
protected:
    // Returns void because ASSERT_TRUE leaves the function with a plain return.
    void OpenOwner(const QString &fileName)
    {
        ASSERT_TRUE(TestSupport::OpenInOwner(m_owner, fileName));
    }
    // gtest builds a new fixture for each test, so no catalogue is carried from one to the next.
    // As a member it also outlives the dialogs in the test bodies that are given a reference to
    // it.
    CatalogueOwner m_owner;
};

// One line of the table: how to build a dialog and which of its rows should be visible.
struct RowsCase {
    const char *name;
    // A factory with one signature for all four dialogs; Compress and Repair ignore the owner,
    // Export and Import are built on it.
    std::function<std::unique_ptr<CatalogueJobDialog>(CatalogueOwner &)> make;
    // Expected visibility: file is the database path, progress covers both the current folder and
    // the counter, size is the folder size, start is the Start button.
    bool file, progress, size, start;
};

TEST(CatalogueJobDialog, EachToolShowsItsRows)
{
    CatalogueOwner owner; // nothing open: only the frames are looked at
    const RowsCase cases[] = {
        {"DialogCompress", [](CatalogueOwner &) { return std::make_unique<TDialogCompress>(); }, true, true, false, true},
        {"DialogRepair", [](CatalogueOwner &) { return std::make_unique<TDialogRepair>(); }, true, false, false, true},
        {"DialogExport", [](CatalogueOwner &o) { return std::make_unique<TDialogExport>(o, 0); }, true, true, false, true},
        {"DialogImport", [](CatalogueOwner &o) { return std::make_unique<TDialogImport>(o, 0); }, true, true, false, true},
    };
    for (const RowsCase &row : cases) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<CatalogueJobDialog> dialog = row.make(owner);
        // Has to come before the isVisible checks: a child widget reports false until its window
        // is shown, whatever its own setting.
        dialog->show();
        EXPECT_EQ(dialog->objectName(), QString::fromLatin1(row.name));
        EXPECT_EQ(Child<QLineEdit>(*dialog, "dxedtDatabase")->isVisible(), row.file);
        EXPECT_EQ(Child<QLineEdit>(*dialog, "dxedtCurrentFolder")->isVisible(), row.progress);
        EXPECT_EQ(Child<QLineEdit>(*dialog, "dxedtCounter")->isVisible(), row.progress);
        EXPECT_EQ(Child<QLineEdit>(*dialog, "dxedtFolderSize")->isVisible(), row.size);
        EXPECT_TRUE(Child<QLineEdit>(*dialog, "dxedtElapsed")->isVisible());
        EXPECT_EQ(Child<QPushButton>(*dialog, "btnStart")->isVisible(), row.start);
        EXPECT_FALSE(dialog->HelpTopic().isEmpty());
        // Idle: nothing to start without a file, Minimize off, Cancel on.
        EXPECT_FALSE(Child<QPushButton>(*dialog, "btnStart")->isEnabled());
        EXPECT_FALSE(Child<QPushButton>(*dialog, "btnMinimize")->isEnabled());
        EXPECT_TRUE(Child<QPushButton>(*dialog, "btnCancel")->isEnabled());
        // The path need not exist. A name is enough to enable Start; whether the file can be used
        // is checked on the click.
        dialog->SetFileName(QStringLiteral("/x/y.qrb"));
        EXPECT_TRUE(Child<QPushButton>(*dialog, "btnStart")->isEnabled());
    }
}

TEST(CatalogueJobDialog, CompressRunsToSuccessWithTheCommandsOfEachState)
{
    const SmallCatalogue catalogue = MakeCatalogue(QStringLiteral("compress"));
    TDialogCompress dialog;
    dialog.SetFileName(catalogue.fileName);
    dialog.show();
    QPushButton *start = Child<QPushButton>(dialog, "btnStart");
    QPushButton *minimize = Child<QPushButton>(dialog, "btnMinimize");
    // While running (the end comes back as a queued call, so this is before it):
    // Start off, Minimize on.
    bool startWhileRunning = true;
    // Both flags begin at the opposite of what is expected, so the test also fails if the slot
    // below is never called.
    bool minimizeWhileRunning = false;
    // Qt calls slots in the order they were connected, so this one runs after those the dialog
    // connected to the button earlier and sees the state they left.
    QObject::connect(start, &QPushButton::clicked, &dialog, [&] {
        startWhileRunning = start->isEnabled();
        minimizeWhileRunning = minimize->isEnabled();
    });
    const ShownBox box = RunToResult(dialog);
    EXPECT_FALSE(startWhileRunning);
    EXPECT_TRUE(minimizeWhileRunning);
    EXPECT_EQ(box.text, Text("msgOperationOK"));
    EXPECT_EQ(box.icon, QMessageBox::Information);
    EXPECT_EQ(box.title, QStringLiteral("Talvern Quorbis"));
    // Idle again, still open, the figures of the run kept.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(minimize->isEnabled());
    // F, a.bin, b.bin, S, c.txt and top.txt: folders count as well as files.
    EXPECT_EQ(EditText(dialog, "dxedtCounter"), QStringLiteral("6"));
    EXPECT_TRUE(EditText(dialog, "dxedtElapsed").contains(QRegularExpression(QStringLiteral("^\\d+:\\d\\d:\\d\\d$"))));
    // No work file with this suffix may stay beside the catalogue after a successful run.
    EXPECT_FALSE(QFileInfo::exists(catalogue.fileName + QStringLiteral(".packed")));
    TQORBDatabase db;
    ASSERT_TRUE(db.Open(catalogue.fileName));
    EXPECT_EQ(ChildNames(db, 0), (QStringList{QStringLiteral("F"), QStringLiteral("top.txt")}));
}

TEST(CatalogueJobDialog, RepairOfADamagedCatalogueTellsWhatItFoundAndDid)
{
    const SmallCatalogue catalogue = MakeCatalogue(QStringLiteral("repair-damaged"));
    QByteArray bytes = TestSupport::ReadFile(catalogue.fileName);
    // The page size is a 16-bit number with its low byte first: bytes 0x00 and 0x20 give 0 | 0x20
    // << 8 = 8192. The casts to unsigned char keep a byte of 0x80 or more from turning negative
    // and spoiling the result.
    const int pageSize = static_cast<unsigned char>(bytes.at(16)) | static_cast<unsigned char>(bytes.at(17)) << 8;
    // Pages count from 0, so page 2 starts at twice the page size; with 8192 that wipes bytes
    // 16384 to 24575. As many bytes go in as come out, so the pages after it stay where they are.
    bytes.replace(2 * pageSize, pageSize, QByteArray(pageSize, '\0'));
    TestSupport::WriteFile(catalogue.fileName, bytes);

    TDialogRepair dialog;
    dialog.SetFileName(catalogue.fileName);
    dialog.show();
    std::vector<ShownBox> shown;
    // Two answers, because a repair that found damage shows its findings first and the result
    // message second. RunToResult answers one box and so doesn't fit here.
    AnswerMessageBoxes({QMessageBox::Ok, QMessageBox::Ok}, nullptr, &shown);
    Child<QPushButton>(dialog, "btnStart")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.IsRunning() && shown.size() == 2; }, 60000));
    EXPECT_EQ(shown.at(0).text, QStringLiteral("its inventory of change numbers (page 2) is damaged\n"
                                               "rebuilt from what the engine could read; the damaged file is kept "
                                               "as disks.qrb.damaged"));
    EXPECT_EQ(shown.at(1).text, Text("msgOperationOK"));
    EXPECT_TRUE(QFileInfo::exists(catalogue.fileName + QStringLiteral(".damaged")));
    // Opened afresh after the repair, to show that the rebuilt file under the original name can be
    // read and still has its top-level entries.
    TQORBDatabase db;
    ASSERT_TRUE(db.Open(catalogue.fileName));
    EXPECT_EQ(ChildNames(db, 0), (QStringList{QStringLiteral("F"), QStringLiteral("top.txt")}));
}

TEST(CatalogueJobDialog, AFileInUseMissingOrReadOnlyIsRefusedBeforeAnyRun)
{
    const SmallCatalogue catalogue = MakeCatalogue(QStringLiteral("inuse"));
    const QString missing = TestSupport::HomeFolder() + QStringLiteral("/none.qrb");
    CatalogueOwner owner;
    // Stays open to the end of the test, so the file is in use for each of the tools in turn.
    TQORBDatabase holder; // the catalogue open elsewhere in this process
    ASSERT_TRUE(holder.Open(catalogue.fileName));
    const QString readOnlyFile = MakeCatalogue(QStringLiteral("readonly")).fileName;
    const ImmutableFile readOnly(readOnlyFile); // without the flag: that case is left out
    const struct {
        const char *name;
        std::function<std::unique_ptr<CatalogueJobDialog>()> make;
    } cases[] = {
        {"compress", [] { return std::make_unique<TDialogCompress>(); }},
        {"repair", [] { return std::make_unique<TDialogRepair>(); }},
        {"import", [&owner] { return std::make_unique<TDialogImport>(owner, 0); }},
    };
    for (const auto &tool : cases) {
        SCOPED_TRACE(tool.name);
        std::unique_ptr<CatalogueJobDialog> dialog = tool.make();
        dialog->show();
        // Each file is paired with the key of the message that should refuse it.
        std::vector<std::pair<QString, const char *>> refusals{{catalogue.fileName, "msgErrDatabaseShare"},
                                                                {missing, "msgErrDatabaseExists"}};
        // The name is wrapped in std::string so that the text is compared; two const char pointers
        // would be compared by address.
        if (readOnly.Available() && std::string(tool.name) != "import") // an import only reads it
            refusals.emplace_back(readOnlyFile, "msgErrDatabaseReadOnly");
        for (const auto &[file, key] : refusals) {
            // The same dialog goes through the files one after another, so each refusal must leave
            // it idle and ready for another try.
            dialog->SetFileName(file);
            std::vector<ShownBox> shown;
            AnswerMessageBoxes({QMessageBox::Ok}, nullptr, &shown);
            Child<QPushButton>(*dialog, "btnStart")->click(); // the box is shown inside
            // Stops the test before front() is called on an empty list. No wait is needed, as the
            // box has come and gone by the time click() returns.
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown.front().text, Text(key).arg(file));
            EXPECT_EQ(shown.front().icon, QMessageBox::Warning);
            EXPECT_FALSE(dialog->IsRunning());
            EXPECT_TRUE(Child<QPushButton>(*dialog, "btnStart")->isEnabled());
            EXPECT_FALSE(Child<QPushButton>(*dialog, "btnMinimize")->isEnabled());
        }
    }
}

TEST(CatalogueJobDialog, ConfirmedCancelClosesOnceTheWaitingWorkerEnds)
{
    // The worker waits in the password request of a protected catalogue while the
    // dialog keeps its event loop: Cancel is asked, confirmed, and the dialog closes
    // only when the worker has given up.
    const SmallCatalogue catalogue = MakeCatalogue(QStringLiteral("cancel"), QStringLiteral("pw"));
    // Two signals between the threads: asked tells the test that the worker has reached the
    // password request, release lets the worker go on.
    std::promise<void> asked;
    std::promise<void> release;
    // A shared_future can be copied, so the lambda that captures it can be copied too; a plain
    // future would make the lambda move-only.
    std::shared_future<void> released = release.get_future().share();
    // Set as the default for the class, because the test has no hold on the database object that
    // the dialog's run opens.
    TQORBDatabase::SetDefaultPasswordRequest([&asked, released](const QString &, QString &) {
        // A promise takes a value once and throws on a second call, so this request can serve a
        // single password question.
        asked.set_value();
        released.wait();
        return false;
    });
    TDialogCompress dialog;
    dialog.SetFileName(catalogue.fileName);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    Child<QPushButton>(dialog, "btnStart")->click();
    std::future<void> askedFuture = asked.get_future();
    // Polls with a zero wait instead of blocking on the future, so that the dialog's event loop
    // keeps running. Past this point the worker is known to be held in the request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return askedFuture.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000));

    // Minimize puts the program out of sight (minimised: no notification area here) until the run ends.
    Child<QPushButton>(dialog, "btnMinimize")->click();
    EXPECT_TRUE(dialog.isMinimized());
    dialog.showNormal();

    QStringList texts;
    AnswerMessageBoxes({QMessageBox::Yes}, &texts);
    Child<QPushButton>(dialog, "btnCancel")->click();
    EXPECT_EQ(texts, QStringList{Text("msgOperationCancel")});
    EXPECT_TRUE(dialog.IsRunning()); // not closed under the worker
    EXPECT_TRUE(dialog.isVisible());
    // Comes after the checks above on purpose: until now the worker can't end, so a dialog that is
    // still running and visible isn't a matter of timing.
    release.set_value();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 30000));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isMinimized());
    EXPECT_FALSE(QFileInfo::exists(catalogue.fileName + QStringLiteral(".packed")));
    // The default would outlast this test, and its lambda refers to the local promise, so it is
    // cleared before the function ends.
    TQORBDatabase::SetDefaultPasswordRequest({});
    // The catalogue is as it was (the engine's attach alone touches its header).
    TQORBDatabase db;
    // This object gets its own request, which supplies the password where the earlier one
    // declined.
    db.SetPasswordRequest([](const QString &, QString &password) {
        password = QStringLiteral("pw");
        return true;
    });
    ASSERT_TRUE(db.Open(catalogue.fileName));
    EXPECT_EQ(ChildNames(db, 0), (QStringList{QStringLiteral("F"), QStringLiteral("top.txt")}));
    // a.bin, b.bin and S; c.txt is a child of S and isn't counted.
    EXPECT_EQ(ChildNames(db, catalogue.folderF).size(), 3);
}

TEST_F(OwnerFixture, TotalStartsByItselfAndKeepsItsFigures)
{
    const SmallCatalogue catalogue = MakeCatalogue(QStringLiteral("total"));
    OpenOwner(catalogue.fileName);
    TDialogTotal dialog(m_owner, catalogue.folderF);
    std::vector<ShownBox> shown;
    // Set up before show(), because this dialog starts its run without a click.
    AnswerMessageBoxes({QMessageBox::Ok}, nullptr, &shown);
    dialog.show();
    EXPECT_FALSE(Child<QLineEdit>(dialog, "dxedtDatabase")->isVisible());
    EXPECT_FALSE(Child<QPushButton>(dialog, "btnStart")->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.empty() && !dialog.IsRunning(); }, 30000));
    EXPECT_EQ(shown.front().text, Text("msgOperationOK"));
    EXPECT_TRUE(dialog.isVisible());
    const QString size = EditText(dialog, "dxedtFolderSize");
    // The same helpers build the expected text, so this line checks the sum and the layout. The
    // literal in the next check pins down how the bytes themselves are written.
    EXPECT_EQ(size, FormatKBMB(2001000) + QStringLiteral(" (") + FormatBytes(2001000) + QStringLiteral(")"));
    EXPECT_TRUE(size.endsWith(QStringLiteral("(2 001 000 bytes)"))) << size.toStdString();
    // a.bin, b.bin, S and c.txt; the chosen folder F isn't counted.
    EXPECT_EQ(EditText(dialog, "dxedtCounter"), QStringLiteral("4"));
    EXPECT_FALSE(Child<QPushButton>(dialog, "btnMinimize")->isEnabled());
    Child<QPushButton>(dialog, "btnCancel")->click(); // idle: closes
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(OwnerFixture, ExportAndImportRunOnTheOwnersCatalogue)
{
    const SmallCatalogue catalogue = MakeCatalogue(QStringLiteral("export"));
    OpenOwner(catalogue.fileName);
    const QString exported = TestSupport::NewFolder(QStringLiteral("export-out")) + QStringLiteral("/part.qrb");
    {
        TDialogExport dialog(m_owner, catalogue.folderF);
        dialog.SetFileName(exported);
        dialog.show();
        const ShownBox box = RunToResult(dialog);
        EXPECT_EQ(box.text, Text("msgOperationOK"));
        EXPECT_EQ(EditText(dialog, "dxedtCounter"), QStringLiteral("4"));
    }
    {
        TQORBDatabase db;
        ASSERT_TRUE(db.Open(exported));
        // The contents of F become the top level of the new file, and F itself isn't in it.
        EXPECT_EQ(ChildNames(db, 0), (QStringList{QStringLiteral("a.bin"), QStringLiteral("b.bin"), QStringLiteral("S")}));
    }
    // The exported file comes back under the root as a folder named after it.
    {
        TDialogImport dialog(m_owner, 0);
        dialog.SetFileName(exported);
        dialog.show();
        EXPECT_EQ(RunToResult(dialog).text, Text("msgOperationOK"));
        EXPECT_EQ(EditText(dialog, "dxedtCounter"), QStringLiteral("4"));
    }
    QStringList top;
    // The owner has the catalogue open, so the names are read through a posted call, not by
    // opening the file a second time.
    m_owner.Post(CatalogueOwner::Wait::None, &m_owner, [&top](TQORBDatabase &db) { top = ChildNames(db, 0); });
    // The call fills top by reference, so the list may be read only once nothing is pending.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_owner.Pending() == 0; }, 30000));
    // The imported folder is the newest entry, and so comes last in ID order.
    EXPECT_EQ(top, (QStringList{QStringLiteral("F"), QStringLiteral("top.txt"), QStringLiteral("part.qrb")}));
}

TEST(CatalogueJobDialog, MainWindowCommandsNeedACatalogueAndRefuseTheOpenOne)
{
    const SmallCatalogue catalogue = MakeCatalogue(QStringLiteral("window"));
    TDialogMain window;
    ShowActive(window);
    // The commands stay enabled with no catalogue open; the folder tools answer with a message
    // when triggered.
    for (const char *name : {"actDatabaseCompress", "actDatabaseRepair", "actFolderImport", "actFolderExport",
                             "actFolderSize"})
        EXPECT_TRUE(window.Action(QString::fromLatin1(name))->isEnabled()) << name;
    // No catalogue: the folder tools say so and open nothing.
    for (const char *name : {"actFolderImport", "actFolderExport", "actFolderSize"}) {
        QStringList texts;
        AnswerMessageBoxes({QMessageBox::Ok}, &texts);
        window.Action(QString::fromLatin1(name))->trigger();
        EXPECT_EQ(texts, QStringList{Text("msgErrDatabaseMissed")}) << name;
    }
    // The catalogue open in the window is in use for Compress.
    ASSERT_EQ(OpenAndSettle(window, catalogue.fileName), TDialogMain::OpenResult::Opened);
    std::vector<ShownBox> shown;
    const QObject scope; // the call goes with the locals it uses
    // Scheduled before the command is triggered, because trigger() doesn't return while the dialog
    // is open. The timer fires inside the dialog's own event loop.
    QTimer::singleShot(50, &scope, [&] {
        CatalogueJobDialog *dialog = nullptr;
        // The dialog may not be up when the timer fires, so this waits until it is the active
        // modal widget.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            dialog = qobject_cast<CatalogueJobDialog *>(QApplication::activeModalWidget());
            return dialog != nullptr;
        }));
        EXPECT_EQ(dialog->parentWidget(), &window);
        dialog->SetFileName(catalogue.fileName);
        AnswerMessageBoxes({QMessageBox::Ok}, nullptr, &shown);
        dialog->findChild<QPushButton *>(QStringLiteral("btnStart"))->click();
        // The refusal left the dialog idle, so Cancel closes it without a question. That ends the
        // modal loop and lets trigger() below return.
        dialog->findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
    });
    window.Action(QStringLiteral("actDatabaseCompress"))->trigger(); // modal until closed
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front().text, Text("msgErrDatabaseShare").arg(catalogue.fileName));
}

} // namespace

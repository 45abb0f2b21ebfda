// The main window's commands over a real catalogue: their checks, delete, move by
// dragging, the password, bookmarks, explore, the pop-up menu and the columns box.

#include "BrowserCatalogue.h"
#include "BrowserWindow.h"
#include "catalogue/BookmarkList.h"
#include "catalogue/QORBDatabase.h"
#include "shell/AppPaths.h"
#include "shell/gui/FormHelpers.h"
#include "support/ImmutableFile.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QStorageInfo>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace quorbis;

namespace {

// Stands in for the desktop's file manager: keeps the addresses it was asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // The handler lasts exactly as long as the object, so a test that creates a catcher cannot
    // start a real file manager, and an early return from a failed assertion still unregisters it.
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;
public slots:
    void Open(const QUrl &url) { opened << url; }
};

// Gives each test a fresh catalogue file and a window that has it open. Tests act through the
// window, wait with Settle, and after Close read the file through a connection of their own to see
// what was really stored.
class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_catalogue = MakeBrowserCatalogue(QStringLiteral("commands"));
        // The window is active before the catalogue opens, since many commands choose their target
        // by which view has the focus.
        ShowActive(m_window);
        Open();
    }

    // A failed ASSERT here leaves just this helper, not the test that called it; the test body
    // goes on with the failure recorded.
    void Open() { ASSERT_EQ(OpenAndSettle(m_window, m_catalogue.fileName), TDialogMain::OpenResult::Opened); }
    // Waits until the catalogue has answered its last request, so that the file can then be opened
    // by Stored, by another process or by Open again.
    void Close()
    {
        m_window.CloseDatabase();
        Settle();
    }
    // The member hides the free function of the same name, hence the leading "::".
    void Settle() { ASSERT_TRUE(::Settle(m_window)); }

    QStandardItem *Root() { return FolderModel(m_window).item(0); }
    // Compares captions exactly, so "same" and "Same" are two different nodes. It looks at direct
    // children only and gives null when there is none. Tests look nodes up again after a move or a
    // refresh instead of keeping the old pointers.
    QStandardItem *Node(QStandardItem *parent, const QString &caption)
    {
        for (int row = 0; row < parent->rowCount(); ++row)
            if (parent->child(row)->text() == caption)
                return parent->child(row);
        return nullptr;
    }
    // The focus is set first because folder commands go by the focused view. Changing the current
    // node starts the reading of its files, and Settle waits for that.
    void SelectFolder(QStandardItem *node)
    {
        FolderView(m_window).setFocus();
        FolderView(m_window).setCurrentIndex(node->index());
        Settle();
    }
    // Called before a test looks up grandchildren such as Music/Sub; Settle waits for the requests
    // the expansion starts.
    void Expand(QStandardItem *node)
    {
        FolderView(m_window).expand(node->index());
        Settle();
    }
    // Triggers an action and answers the message boxes it shows; their texts.
    QStringList Run(const char *action, std::vector<QMessageBox::StandardButton> answers = {})
    {
        // The answering poll starts before the trigger, as a message box may hold the trigger in
        // its own event loop. With no answers given the poll is done at once, so a box that
        // appears nevertheless stays open and stops the test there.
        QStringList texts;
        const TestPoll answered = AnswerMessageBoxes(answers, &texts);
        m_window.Action(QString::fromLatin1(action))->trigger();
        Settle();
        EXPECT_TRUE(answered.Wait()) << action << ": " << texts.size() << " of " << answers.size() << " boxes";
        answered.Stop();
        return texts;
    }
    // The entry as the catalogue file holds it (after the window closed it).
    FilePtr Stored(std::int32_t id)
    {
        // Opens the file a second time, independent of the window. A missing entry is reported as
        // ID -1, which callers compare against, since the acquired object itself carries the
        // requested ID either way.
        TQORBDatabase database;
        EXPECT_TRUE(database.Open(m_catalogue.fileName));
        FilePtr file = TQORBFile::Acquire(id);
        if (!database.ReadEntry(*file))
            file->ID = -1;
        database.Close();
        return file;
    }
    // The point is in the coordinates of the tree's viewport, so mouse events that use it have to
    // be sent to the viewport and not to the view.
    QPoint Center(const QStandardItem *node) { return FolderView(m_window).visualRect(node->index()).center(); }

    BrowserCatalogue m_catalogue;
    TDialogMain m_window;
};

// Goes through the two refusals in turn: first a catalogue without a focused folder, then no
// catalogue at all. In the second stage there is no folder either, so the message also shows that
// the catalogue is checked first.
TEST_F(CommandsTest, FolderCommandsNeedACatalogueAndAFocusedFolder)
{
    const char *const folderCommands[] = {"actFolderDelete", "actFolderImport", "actFolderExport",
                                          "actFolderSize", "actBookmarkAdd"};
    // An invalid index leaves the tree without a current folder while the catalogue stays open.
    FolderView(m_window).setCurrentIndex(QModelIndex());
    for (const char *action : folderCommands)
        EXPECT_EQ(Run(action, {QMessageBox::Ok}), QStringList{Text("msgErrFolderMissed")}) << action;

    Close();
    for (const char *action : folderCommands)
        EXPECT_EQ(Run(action, {QMessageBox::Ok}), QStringList{Text("msgErrDatabaseMissed")}) << action;
    for (const char *action : {"actDatabasePassword", "actBookmarkDelete"})
        EXPECT_EQ(Run(action, {QMessageBox::Ok}), QStringList{Text("msgErrDatabaseMissed")}) << action;
}

// Covers the refusal on the root, the answer No, the answer Yes, and finally what is left in the
// file.
TEST_F(CommandsTest, DeleteOfAFolderNamesItAndRemovesTheWholeBranch)
{
    SelectFolder(Root());
    Run("actFolderDelete"); // no question: a box would wait here for ever
    EXPECT_EQ(FolderModel(m_window).rowCount(), 1);

    QStandardItem *music = Node(Root(), QStringLiteral("Music"));
    SelectFolder(music);
    // The Files list shows the folder's files, one of them selected: the tree has the focus.
    FilesView(m_window).setCurrentIndex(FilesModel(m_window).index(0, 0));
    FolderView(m_window).setFocus();
    // Five entries lie below Music: b.txt, Sub, cover.jpg and the two files named a.txt. Sub is
    // empty and adds nothing further.
    const QString question = Text("msgDeleteFolderConfirm").arg(QStringLiteral("Music")) + QLatin1Char('\n')
                             + Text("msgDeleteEntriesBelow").arg(5);
    EXPECT_EQ(Run("actFolderDelete", {QMessageBox::No}), QStringList{question});
    EXPECT_NE(Node(Root(), QStringLiteral("Music")), nullptr);

    Run("actFolderDelete", {QMessageBox::Yes});
    EXPECT_EQ(Node(Root(), QStringLiteral("Music")), nullptr);
    // The folder that took the focus shows its files.
    EXPECT_FALSE(RowNames(FilesModel(m_window)).contains(QStringLiteral("Music")));
    // The file is read after the close. Sub was never selected itself, so its absence shows that
    // the branch went with its folder.
    Close();
    EXPECT_EQ(Stored(m_catalogue.Id(QStringLiteral("Music")))->ID, -1);
    EXPECT_EQ(Stored(m_catalogue.Id(QStringLiteral("Music/Sub")))->ID, -1);
    EXPECT_NE(Stored(m_catalogue.Id(QStringLiteral("Disc")))->ID, -1);
}

// Uses one window for three ways to delete from a list: the command on two files, the Del key on a
// folder, and the Del key on a search hit. The stages build on each other, so their order matters.
TEST_F(CommandsTest, DeleteInAFocusedListRemovesItsSelectedEntriesOnly)
{
    QStandardItem *music = Node(Root(), QStringLiteral("Music"));
    Expand(music);
    SelectFolder(music);
    PreviewTreeView &files = FilesView(m_window);
    // Rows are found by entry ID, so the selection does not depend on how the list is sorted. The
    // old selection is cleared first, otherwise entries of an earlier stage would be deleted too.
    const auto select = [&](std::initializer_list<const char *> keys) {
        files.setFocus();
        files.clearSelection();
        for (const char *key : keys)
            files.selectionModel()->select(
                FilesModel(m_window).index(FilesModel(m_window).RowOfEntry(m_catalogue.Id(QString::fromLatin1(key))), 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    // Two files by the toolbar's command: the question lists them.
    select({"Music/b.txt", "Music/cover.jpg"});
    const QString two = Text("msgDeleteEntriesConfirm").arg(2).arg(QStringLiteral("b.txt\ncover.jpg"));
    EXPECT_EQ(Run("actFolderDelete", {QMessageBox::No}), QStringList{two});
    EXPECT_EQ(Run("actFolderDelete", {QMessageBox::Yes}), QStringList{two});
    // Music had five rows, and two are gone. The rows are waited for because the list may be
    // brought up to date after the command has returned.
    ASSERT_TRUE(QTest::qWaitFor([&] { return RowNames(FilesModel(m_window)).size() == 3; }, 30000));
    EXPECT_EQ(RowNames(FilesModel(m_window)), (QStringList{QStringLiteral("Sub"), QStringLiteral("a.txt"),
                                                           QStringLiteral("a.txt")}));
    // The same command deletes a folder when the tree has the focus; here the list had it, so
    // Music itself stays.
    EXPECT_NE(Node(Root(), QStringLiteral("Music")), nullptr);

    // A folder in the list by the Del key: named as a folder, and gone from the tree too.
    select({"Music/Sub"});
    QStringList texts;
    // The poll writes into texts by pointer, so texts has to live until the box is answered. The
    // wait for the tree node further down covers that time.
    AnswerMessageBoxes({QMessageBox::Yes}, &texts);
    QTest::keyClick(&files, Qt::Key_Delete);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Node(Node(Root(), QStringLiteral("Music")), QStringLiteral("Sub")) == nullptr; }, 30000));
    // The line with the count belongs to a folder's question even when the count is 0, as for the
    // empty Sub.
    EXPECT_EQ(texts, QStringList{Text("msgDeleteFolderConfirm").arg(QStringLiteral("Sub")) + QLatin1Char('\n')
                                 + Text("msgDeleteEntriesBelow").arg(0)});

    // A search hit by the Del key: its row goes, the other hit stays.
    for (const char *key : {"top.txt", "Disc/Docs/x.txt"}) {
        // The hits are put into the list by hand, with just an ID and a name, so no search has to
        // run. The last part of "Disc/Docs/x.txt" is "x.txt"; a key without a slash, such as
        // "top.txt", is kept whole.
        FilePtr hit = TQORBFile::Acquire(m_catalogue.Id(QString::fromLatin1(key)));
        hit->Name = QString::fromLatin1(key).section(QLatin1Char('/'), -1);
        SearchModel(m_window).AddHit(std::move(hit), QString());
    }
    PreviewTreeView &search = SearchView(m_window);
    search.setFocus();
    // Row 1 is x.txt, the second hit added. The question names it, which confirms that the right
    // row was selected.
    search.selectionModel()->select(search.model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    texts.clear();
    AnswerMessageBoxes({QMessageBox::Yes}, &texts);
    QTest::keyClick(&search, Qt::Key_Delete);
    ASSERT_TRUE(QTest::qWaitFor([&] { return SearchModel(m_window).rowCount() == 1; }, 30000));
    // A single file has a question of its own, without the line that counts entries below.
    EXPECT_EQ(texts, QStringList{Text("msgDeleteEntryConfirm").arg(QStringLiteral("x.txt"))});
    EXPECT_EQ(RowNames(SearchModel(m_window)), QStringList{QStringLiteral("top.txt")});

    Close();
    for (const char *gone : {"Music/b.txt", "Music/cover.jpg", "Music/Sub", "Disc/Docs/x.txt"})
        EXPECT_EQ(Stored(m_catalogue.Id(QString::fromLatin1(gone)))->ID, -1) << gone;
    // Disc/Docs has lost its one file and has to stay, as has Music, whose list the entries were
    // deleted from.
    for (const char *kept : {"Music", "Music/a.txt", "top.txt", "Disc/Docs"})
        EXPECT_NE(Stored(m_catalogue.Id(QString::fromLatin1(kept)))->ID, -1) << kept;
}

// Every command's shortcut reaches its command: none is also the mnemonic of a
// menu of the menu bar, in either language (Qt then reports an ambiguity and
// runs neither).
TEST_F(CommandsTest, NoShortcutIsAMenuMnemonicAndAltDDeletes)
{
    // The language is switched in the running window, and language 0 comes last, so the rest of
    // the test runs with its texts.
    for (const int language : {1, 0}) {
        m_window.ApplyLanguage(language);
        // Collected anew for each language because the menu titles change with it. A title such as
        // "&File" gives Alt+F.
        QList<QKeySequence> mnemonics;
        for (const QAction *menu : m_window.menuBar()->actions())
            if (!menu->text().isEmpty())
                mnemonics << QKeySequence::mnemonic(menu->text());
        // Without titles that carry mnemonics the loop below would pass without comparing
        // anything.
        EXPECT_GE(mnemonics.size(), 4);
        for (const QAction *action : m_window.findChildren<QAction *>())
            for (const QKeySequence &keys : action->shortcuts())
                EXPECT_FALSE(mnemonics.contains(keys)) << language << " " << action->objectName().toStdString()
                                                       << " " << keys.toString().toStdString();
    }
    SelectFolder(Node(Root(), QStringLiteral("Music")));
    QStringList texts;
    AnswerMessageBoxes({QMessageBox::No}, &texts);
    // Goes through the real key event instead of the action's trigger, so an ambiguous shortcut
    // would bring up no box and the wait below would run out.
    QTest::keyClick(&FolderView(m_window), Qt::Key_D, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !texts.isEmpty(); }, 30000));
    EXPECT_TRUE(texts.value(0).startsWith(Text("msgDeleteFolderConfirm").arg(QStringLiteral("Music"))));
}

// Three refused drags come first and have to leave the tree as it was; then one valid move is
// checked in the tree, in the Files list and in the file.
TEST_F(CommandsTest, MoveByShiftDragRefusesCyclesAndTheRoot)
{
    QStandardItem *music = Node(Root(), QStringLiteral("Music"));
    Expand(music);
    QWidget *viewport = FolderView(m_window).viewport();
    // Both points are computed before the press, while the tree is still unchanged. The press with
    // Shift alone makes the drag active, and the release ends it even though Shift is no longer
    // held.
    const auto drag = [&](QStandardItem *from, QStandardItem *onto) {
        const QPoint start = Center(from);
        const QPoint end = Center(onto);
        QTest::mousePress(viewport, Qt::LeftButton, Qt::ShiftModifier, start);
        EXPECT_TRUE(FindChild<FolderDrag>(m_window, "FolderDrag").IsActive());
        QTest::mouseMove(viewport, end);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
        EXPECT_FALSE(FindChild<FolderDrag>(m_window, "FolderDrag").IsActive());
        Settle();
    };
    // The captions of the top level are compared as a whole, so a folder that was moved, lost or
    // doubled there by a refused drag would show.
    const QStringList before = ChildCaptions(Root());
    drag(music, music); // onto itself
    drag(music, Node(Node(Root(), QStringLiteral("Music")), QStringLiteral("Sub"))); // into its own branch
    drag(Root(), Node(Root(), QStringLiteral("same"))); // the root
    EXPECT_EQ(ChildCaptions(Root()), before);
    EXPECT_NE(Node(Node(Root(), QStringLiteral("Music")), QStringLiteral("Sub")), nullptr);

    QStandardItem *same = Node(Root(), QStringLiteral("same"));
    // The nodes are looked up again because the earlier drags may have rebuilt the tree.
    drag(Node(Node(Root(), QStringLiteral("Music")), QStringLiteral("Sub")), same);
    EXPECT_EQ(Node(Node(Root(), QStringLiteral("Music")), QStringLiteral("Sub")), nullptr);
    ASSERT_NE(Node(Root(), QStringLiteral("same")), nullptr);
    EXPECT_NE(Node(Node(Root(), QStringLiteral("same")), QStringLiteral("Sub")), nullptr);
    // The drop's target is focused and shows its files, the moved folder among them.
    EXPECT_EQ(FolderModel(m_window).itemFromIndex(FolderView(m_window).currentIndex())->text(),
              QStringLiteral("same"));
    EXPECT_TRUE(RowNames(FilesModel(m_window)).contains(QStringLiteral("Sub")));
    Close();
    // The stored parent decides where a folder appears after the next opening. Music still has
    // parent 0, the top level, so the refused drags wrote nothing to it.
    EXPECT_EQ(Stored(m_catalogue.Id(QStringLiteral("Music/Sub")))->ParentID, m_catalogue.Id(QStringLiteral("same")));
    EXPECT_EQ(Stored(m_catalogue.Id(QStringLiteral("Music")))->ParentID, 0);
}

// Runs the move command twice on the same folder: Escape ends the first move without a change,
// Enter completes the second.
TEST_F(CommandsTest, MoveCommandMovesTheFocusedFolderByKeysUntilEnterOrEscape)
{
    // The pointer is elsewhere, as it is after a menu or a shortcut.
    QCursor::setPos(m_window.menuBar()->mapToGlobal(QPoint(2, 2)));
    SelectFolder(Node(Root(), QStringLiteral("Music")));
    Run("actFolderMove");
    ASSERT_TRUE(FindChild<FolderDrag>(m_window, "FolderDrag").IsActive());
    QTest::keyClick(&FolderView(m_window), Qt::Key_Escape);
    EXPECT_FALSE(FindChild<FolderDrag>(m_window, "FolderDrag").IsActive());
    Settle();
    EXPECT_NE(Node(Root(), QStringLiteral("Music")), nullptr);

    // Down moves the target, Enter drops there.
    SelectFolder(Node(Root(), QStringLiteral("Music")));
    Run("actFolderMove");
    ASSERT_TRUE(FindChild<FolderDrag>(m_window, "FolderDrag").IsActive());
    QTest::keyClick(&FolderView(m_window), Qt::Key_Down);
    // The target is read from the tree instead of being written into the test, so the test does
    // not depend on the sort order of the folders.
    const QString target = FolderModel(m_window).itemFromIndex(FolderView(m_window).currentIndex())->text();
    // If Down had not moved the current folder, Enter would drop Music onto itself and the checks
    // after it would mean nothing.
    ASSERT_NE(target, QStringLiteral("Music"));
    QTest::keyClick(&FolderView(m_window), Qt::Key_Return);
    EXPECT_FALSE(FindChild<FolderDrag>(m_window, "FolderDrag").IsActive());
    Settle();
    EXPECT_EQ(Node(Root(), QStringLiteral("Music")), nullptr);
    // The target was a top-level folder and still is; Music went into it and did not take its
    // place.
    ASSERT_NE(Node(Root(), target), nullptr);
    Close();
    EXPECT_EQ(Stored(m_catalogue.Id(QStringLiteral("Music")))->ParentID, m_catalogue.Id(target));
}

// A catalogue that another program holds is refused before the open one is closed.
TEST_F(CommandsTest, OpeningACatalogueHeldElsewhereKeepsTheOpenOne)
{
    const BrowserCatalogue other = MakeBrowserCatalogue(QStringLiteral("held"));
    // Another program holds the file's lock, as its engine would.
    QProcess holder;
    // The flock tool takes an exclusive lock on the file and keeps it while its sleep runs, far
    // longer than the test needs.
    holder.start(QStringLiteral("flock"), {QStringLiteral("-x"), other.fileName, QStringLiteral("sleep"),
                                           QStringLiteral("300")});
    ASSERT_TRUE(holder.waitForStarted());
    // A started process does not yet hold the lock, so the test waits until an exclusive open is
    // really refused.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !TQORBDatabase::CanOpenExclusive(other.fileName); }, 30000));
    // The catalogue is opened through the recent-files menu, as a user would do it. The entry is
    // found by its text, which is the full file name.
    m_window.AddRecent(other.fileName);
    QAction *item = nullptr;
    for (QAction *action : RecentMenu(m_window).actions())
        if (action->text() == other.fileName)
            item = action;
    ASSERT_NE(item, nullptr);
    QStringList texts;
    AnswerMessageBoxes({QMessageBox::Ok}, &texts);
    item->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !texts.isEmpty(); }, 30000));
    Settle();
    EXPECT_EQ(texts, QStringList{Text("msgErrDatabaseShare").arg(other.fileName)});
    // The checks that follow show that the first catalogue is still open, under its own file name
    // and with its tree filled.
    EXPECT_TRUE(m_window.IsDatabaseOpen());
    EXPECT_EQ(m_window.Catalogue().FileName(), m_catalogue.fileName);
    EXPECT_GT(FolderModel(m_window).rowCount(), 0);
    holder.kill();
    holder.waitForFinished();
}

// Sets the password through the Secure command's dialog, once it is up (a loaded
// machine may take a while to show it).
// Fills the password dialog's fields (the first one tells the mode) once it is up, then OK.
TestPoll AnswerPasswordFields(std::vector<std::pair<QString, QString>> fields)
{
    // The first function tells when to act, the second acts. The list must not be empty, since its
    // first field identifies the dialog: a modal window without that field, or with it hidden, is
    // passed over.
    return TestPoll(
        [first = fields.front().first] {
            const QWidget *dialog = QApplication::activeModalWidget();
            const auto *edit = dialog ? dialog->findChild<QLineEdit *>(first) : nullptr;
            return edit && edit->isVisible();
        },
        [fields] {
            // The dialog is looked up again, as the two functions run separately. Each named field
            // and the OK button have to exist in it.
            QWidget *dialog = QApplication::activeModalWidget();
            for (const auto &[name, text] : fields)
                dialog->findChild<QLineEdit *>(name)->setText(text);
            dialog->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
        });
}

// Two fields are filled, the password and its confirmation, which tells the setting of a password
// from the request for one.
TestPoll AnswerPasswordDialog(const QString &password, const QString &confirm)
{
    return AnswerPasswordFields({{QStringLiteral("dxedtPasswordCreate"), password},
                                 {QStringLiteral("dxedtPasswordConfirm"), confirm}});
}

// Answers the password asked while a protected catalogue opens.
TestPoll AnswerPasswordRequest(const QString &password)
{
    return AnswerPasswordFields({{QStringLiteral("dxedtPasswordRequest"), password}});
}

// qrb's exit code listing the catalogue with the password given (none: no variable).
int QrbList(const QString &fileName, const QString &password)
{
    // Checks the protection from outside, in a process that shares no state with the window. The
    // catalogue has to be closed first. The result is -1 when the program does not start, crashes
    // or does not end within 60 seconds.
    QProcess qrb;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A password inherited from the environment of the test run would make the case without a
    // password meaningless.
    environment.remove(QStringLiteral("QRB_PASSWORD"));
    // A null string means no variable at all; an empty but non-null string would be passed on as
    // an empty password.
    if (!password.isNull())
        environment.insert(QStringLiteral("QRB_PASSWORD"), password);
    qrb.setProcessEnvironment(environment);
    // With the null device as input, a prompt for the password reads the end of the input instead
    // of waiting for somebody to type.
    qrb.setStandardInputFile(QProcess::nullDevice());
    qrb.start(TestSupport::BinaryDir() + QStringLiteral("/src/cli/qrb"), {QStringLiteral("ls"), fileName});
    if (!qrb.waitForFinished(60000))
        return -1;
    return qrb.exitStatus() == QProcess::NormalExit ? qrb.exitCode() : -1;
}

// Takes one catalogue from no password to "a", then to "b2" and back to none. After each change
// the window is closed and qrb shows which passwords open the file.
TEST_F(CommandsTest, SecureSetsChangesAndRemovesThePassword)
{
    // The poll has to exist before the command runs, because the modal dialog holds the trigger
    // until it is closed.
    const TestPoll first = AnswerPasswordDialog(QStringLiteral("a"), QStringLiteral("a"));
    Run("actDatabasePassword");
    EXPECT_TRUE(first.Wait());
    Close();
    EXPECT_EQ(QrbList(m_catalogue.fileName, QStringLiteral("a")), 0);
    // "A" is refused where "a" is accepted, so upper and lower case count.
    EXPECT_NE(QrbList(m_catalogue.fileName, QStringLiteral("A")), 0);
    EXPECT_NE(QrbList(m_catalogue.fileName, QString()), 0);

    // Opening asks for the password: the window's request is answered "a".
    const TestPoll asked = AnswerPasswordRequest(QStringLiteral("a"));
    Open();
    EXPECT_TRUE(asked.Wait());
    const TestPoll second = AnswerPasswordDialog(QStringLiteral("b2"), QStringLiteral("b2"));
    Run("actDatabasePassword");
    EXPECT_TRUE(second.Wait());
    Close();
    EXPECT_EQ(QrbList(m_catalogue.fileName, QStringLiteral("b2")), 0);
    // The old password no longer opens the file: the change replaces it and does not add a second
    // one.
    EXPECT_NE(QrbList(m_catalogue.fileName, QStringLiteral("a")), 0);

    const TestPoll reopened = AnswerPasswordRequest(QStringLiteral("b2"));
    Open();
    EXPECT_TRUE(reopened.Wait());
    // An empty password asks once more, and Yes removes the protection.
    const TestPoll empty = AnswerPasswordDialog(QString(), QString());
    QStringList texts;
    // Both polls run side by side without disturbing each other: one waits for the dialog with the
    // password field, the other reacts to message boxes alone.
    const TestPoll answered = AnswerMessageBoxes({QMessageBox::Yes}, &texts);
    m_window.Action(QStringLiteral("actDatabasePassword"))->trigger();
    Settle();
    EXPECT_TRUE(empty.Wait());
    EXPECT_TRUE(answered.Wait());
    Close();
    EXPECT_EQ(texts, QStringList{Text("msgErrPasswordEntry")});
    // Success without any password shows that the protection is gone, not replaced by an empty
    // password that still has to be given.
    EXPECT_EQ(QrbList(m_catalogue.fileName, QString()), 0);
}

// Adds two bookmarks, renames one, reopens the catalogue, follows a bookmark to its folder and
// deletes one. The second reopening shows that the deletion was stored too.
TEST_F(CommandsTest, BookmarksSurviveClosingAndLeadToTheirFolders)
{
    SelectFolder(Root());
    Run("actBookmarkAdd");
    EXPECT_EQ(BookmarksView(m_window).model()->rowCount(), 0); // the root is no bookmark

    QStandardItem *music = Node(Root(), QStringLiteral("Music"));
    Expand(music);
    SelectFolder(Node(music, QStringLiteral("Sub")));
    Run("actBookmarkAdd");
    QAbstractItemModel &rows = *BookmarksView(m_window).model();
    ASSERT_EQ(rows.rowCount(), 1);
    // The suggested name is the folder's path with backslashes and one at the end.
    EXPECT_EQ(rows.index(0, 0).data().toString(), QStringLiteral("Music\\Sub\\"));
    // The new row is open for renaming at once.
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(BookmarksView(m_window).isAncestorOf(editor));
    editor->setText(QStringLiteral("My sub"));
    QTest::keyClick(editor, Qt::Key_Return);
    SelectFolder(Node(Root(), QStringLiteral("Disc")));
    Run("actBookmarkAdd");
    // Escape ends the renaming and leaves the suggested name, which is why "Disc\\" is expected
    // after the reopening.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

    Close();
    Open();
    const BookmarkList kept = m_window.Bookmarks();
    ASSERT_EQ(kept.Items.size(), 2u);
    // Disc was added second but stands first. The bookmark keeps the folder's ID beside its text,
    // so the renamed "My sub" still leads to Music/Sub.
    EXPECT_EQ(kept.Items[0], (Bookmark{QStringLiteral("Disc\\"), m_catalogue.Id(QStringLiteral("Disc"))}));
    EXPECT_EQ(kept.Items[1], (Bookmark{QStringLiteral("My sub"), m_catalogue.Id(QStringLiteral("Music/Sub"))}));

    // A double-click opens the tree down to the folder and selects it.
    QTreeView &list = BookmarksView(m_window);
    list.setCurrentIndex(list.model()->index(1, 0));
    // The signal is emitted directly, without mouse events. The catalogue has just been reopened,
    // so the tree has to be opened down to Sub before it can be selected.
    emit list.doubleClicked(list.currentIndex());
    Settle();
    const QStandardItem *focused = FolderModel(m_window).itemFromIndex(FolderView(m_window).currentIndex());
    ASSERT_NE(focused, nullptr);
    // The ID is compared, as the bookmark's text no longer resembles the folder's caption.
    EXPECT_EQ(focused->data(FolderTreeModel::IdRole).toInt(), m_catalogue.Id(QStringLiteral("Music/Sub")));

    // Delete asks first.
    list.setCurrentIndex(list.model()->index(0, 0));
    // No keeps both rows; Yes then removes one of the two, and the list after the next opening has
    // one as well.
    EXPECT_EQ(Run("actBookmarkDelete", {QMessageBox::No}), QStringList{Text("msgDeleteConfirm")});
    EXPECT_EQ(list.model()->rowCount(), 2);
    Run("actBookmarkDelete", {QMessageBox::Yes});
    EXPECT_EQ(list.model()->rowCount(), 1);
    Close();
    Open();
    EXPECT_EQ(m_window.Bookmarks().Items.size(), 1u);
}

TEST_F(CommandsTest, DamagedBookmarkStreamLoadsEmptyAndIsOverwritten)
{
    // The window has to let go of the file before the test writes into it over its own connection.
    Close();
    {
        TQORBDatabase database;
        ASSERT_TRUE(database.Open(m_catalogue.fileName));
        // A valid list of one bookmark without its last 3 bytes: the data begins correctly and
        // ends in the middle, so the reader finds the damage after it has started.
        const QByteArray cut = BookmarkList{{{QStringLiteral("Music\\"), 5}}}.Save().chopped(3);
        // Stored under the same name the window reads its bookmarks from.
        database.WriteValue(QStringLiteral("DB_BOOKMARKS_LIST"), &cut, QString());
        database.Commit();
        database.Close();
    }
    Open();
    EXPECT_EQ(BookmarksView(m_window).model()->rowCount(), 0);
    // The close writes the window's empty list over the damaged data, without any bookmark having
    // been changed.
    Close();
    TQORBDatabase database;
    ASSERT_TRUE(database.Open(m_catalogue.fileName));
    QByteArray stored;
    database.ReadValue(QStringLiteral("DB_BOOKMARKS_LIST"), &stored);
    EXPECT_TRUE(stored.isEmpty()); // an empty list stores no blob
}

// A catalogue with one volume recorded at volumePath (serial as given) holding the
// folders of relative, the last one with the file "x.txt".
std::int32_t MakeVolumeCatalogue(const QString &fileName, const QString &volumePath, const QString &serial,
                                 const QStringList &relative)
{
    // Builds the file without the window and returns the ID of x.txt, the entry the tests navigate
    // to. The entries exist in the catalogue alone; real folders are the caller's business.
    EXPECT_TRUE(TQORBDatabase::CreateDatabase(fileName));
    TQORBDatabase database;
    EXPECT_TRUE(database.Open(fileName));
    const auto add = [&database](std::int32_t parent, const QString &name, std::uint32_t attributes,
                                 const QString &properties) {
        FilePtr file = TQORBFile::Acquire(database.CreateEntry(parent));
        file->Name = name;
        file->Attributes = attributes;
        file->Properties = properties;
        database.WriteEntry(*file);
        database.WriteNotes(*file);
        return file->ID;
    };
    // The volume's properties are lines of NAME=value. A serial "DEADBEEF" gives "PATH=..."
    // followed by a line "ID=DEADBEEF"; an empty serial leaves the ID line out.
    QString properties = QStringLiteral("PATH=") + volumePath;
    if (!serial.isEmpty())
        properties += QStringLiteral("\r\nID=") + serial;
    std::int32_t parent = add(0, QStringLiteral("Disc"), faDirectory | faVolume, properties);
    // Each folder goes below the one before it, so {"a", "b"} gives Disc/a/b. With an empty list
    // the file lies directly in Disc.
    for (const QString &name : relative)
        parent = add(parent, name, faDirectory, {});
    const std::int32_t file = add(parent, QStringLiteral("x.txt"), faArchive, {});
    // Closed before the return, so the window can open the file next.
    database.Close();
    return file;
}

// Runs the command on a file, on the volume root and on the tree's root, in that order. The
// catcher's list grows through the file case alone, which the count of 1 at the end confirms.
TEST(ExploreCommand, OpensTheParentFolderAfterTheVolumeCheck)
{
    const QString folder = TestSupport::NewFolder(QStringLiteral("explore"));
    const QString fileName = folder + QStringLiteral("/Vol.qrb");
    const std::int32_t file = MakeVolumeCatalogue(fileName, folder + QLatin1Char('/'), QStringLiteral("DEADBEEF"),
                                                  {QStringLiteral("inner")});
    // The folder has to exist on disk for the command to open it. The file x.txt is never created
    // there, and the parent folder is opened all the same.
    QDir(folder).mkpath(QStringLiteral("inner"));
    UrlCatcher catcher;
    TDialogMain window;
    ShowActive(window);
    ASSERT_EQ(OpenAndSettle(window, fileName), TDialogMain::OpenResult::Opened);
    FolderView(window).setFocus();
    window.NavigateToEntry(file, false);
    ASSERT_TRUE(Settle(window));
    FilesView(window).setFocus();
    // Row 0 is x.txt, the one entry in "inner". The list gets the focus so that the command takes
    // the file and not the folder in the tree.
    FilesView(window).setCurrentIndex(FilesModel(window).index(0, 0));

    // Another disc in the drive (the serial differs): asked first; No opens nothing.
    QStringList texts;
    AnswerMessageBoxes({QMessageBox::No}, &texts);
    window.Action(QStringLiteral("actFolderExplorer"))->trigger();
    ASSERT_TRUE(Settle(window));
    // The box may come up after the catalogue has answered, so its text is waited for separately.
    ASSERT_TRUE(QTest::qWaitFor([&texts] { return !texts.isEmpty(); }, 30000));
    EXPECT_EQ(texts, QStringList{Text("msgVolumeNotSame")});
    EXPECT_TRUE(catcher.opened.isEmpty());

    AnswerMessageBoxes({QMessageBox::Yes});
    window.Action(QStringLiteral("actFolderExplorer"))->trigger();
    ASSERT_TRUE(Settle(window));
    EXPECT_TRUE(QTest::qWaitFor([&catcher] { return !catcher.opened.isEmpty(); }, 30000));
    // The expected address is the recorded path plus "inner/", the folder that holds the file, and
    // not the file itself.
    EXPECT_EQ(catcher.opened.value(0), QUrl::fromLocalFile(folder + QStringLiteral("/inner/")));

    // The volume root itself has no place on a disc; the tree's root is no entry.
    texts.clear();
    FolderView(window).setFocus();
    // The first child of the tree's root is Disc, the volume.
    FolderView(window).setCurrentIndex(FolderModel(window).item(0)->child(0)->index());
    AnswerMessageBoxes({QMessageBox::Ok}, &texts);
    window.Action(QStringLiteral("actFolderExplorer"))->trigger();
    ASSERT_TRUE(Settle(window));
    ASSERT_TRUE(QTest::qWaitFor([&texts] { return !texts.isEmpty(); }, 30000));
    EXPECT_EQ(texts, QStringList{Text("msgErrExplorerFolder")});
    FolderView(window).setCurrentIndex(FolderModel(window).item(0)->index());
    window.Action(QStringLiteral("actFolderExplorer"))->trigger(); // nothing, no box
    ASSERT_TRUE(Settle(window));
    EXPECT_EQ(catcher.opened.size(), 1);
}

TEST(ExploreCommand, DriveItemLooksAtTheSamePlaceOnAnotherVolume)
{
    // The volume was catalogued at a path that is gone; the drive item of the
    // volume holding the test's folder finds the same relative place there.
    const QString folder = QDir(TestSupport::NewFolder(QStringLiteral("drive"))).canonicalPath();
    const QString mount = QStorageInfo(folder).rootPath();
    // With the folder "/data/t/drive" on a mount "/data" the rest is "/t/drive", which gives {"t",
    // "drive"}. Skipping empty parts drops the piece before the first slash and makes the mount
    // "/" work in the same way.
    const QStringList relative = folder.mid(mount.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString fileName = folder + QStringLiteral("/Vol.qrb");
    // Without a serial the volume has no ID line, so this case is about the path alone.
    const std::int32_t file = MakeVolumeCatalogue(fileName, QStringLiteral("/gone-disc/"), {}, relative);
    UrlCatcher catcher;
    TDialogMain window;
    ShowActive(window);
    ASSERT_EQ(OpenAndSettle(window, fileName), TDialogMain::OpenResult::Opened);
    window.NavigateToEntry(file, false);
    ASSERT_TRUE(Settle(window));
    FilesView(window).setFocus();
    FilesView(window).setCurrentIndex(FilesModel(window).index(0, 0));

    QStringList texts;
    AnswerMessageBoxes({QMessageBox::Ok}, &texts);
    window.Action(QStringLiteral("actFolderExplorer"))->trigger();
    ASSERT_TRUE(Settle(window));
    ASSERT_TRUE(QTest::qWaitFor([&texts] { return !texts.isEmpty(); }, 30000));
    EXPECT_EQ(texts, QStringList{Text("msgErrExplorerFolder")}); // the recorded place is gone

    const auto *explorer = window.findChild<QMenu *>(QStringLiteral("miFolderExplorer"));
    ASSERT_NE(explorer, nullptr);
    // The drive item is recognised by its tooltip, which holds the mount path.
    QAction *drive = nullptr;
    for (QAction *item : explorer->actions())
        if (item->toolTip() == mount)
            drive = item;
    ASSERT_NE(drive, nullptr) << mount.toStdString();
    drive->trigger();
    ASSERT_TRUE(Settle(window));
    EXPECT_TRUE(QTest::qWaitFor([&catcher] { return !catcher.opened.isEmpty(); }, 30000));
    // The mount path and the catalogued folders together lead back to the test's own folder,
    // though the recorded "/gone-disc/" does not exist.
    EXPECT_EQ(catcher.opened.value(0), QUrl::fromLocalFile(folder + QLatin1Char('/')));
}

TEST_F(CommandsTest, PopupShowsFolderCommandsForTheTreeAndColumnsForTheLists)
{
    // Asks for the menu as a right click would, reads the visibility of three items and closes the
    // menu again. The results stand in the order add folder, columns, properties.
    const auto popupFor = [this](QAbstractItemView &view) {
        emit view.customContextMenuRequested(QPoint(5, 5));
        const bool add = PopupItem(m_window, "actFolderAdd").isVisible();
        const bool columns = PopupItem(m_window, "miFilesColumns").isVisible();
        const bool properties = PopupItem(m_window, "actFolderProperties").isVisible();
        FilesPopup(m_window).close();
        return std::tuple{add, columns, properties};
    };
    EXPECT_EQ(popupFor(FolderView(m_window)), std::tuple(true, false, true));
    EXPECT_EQ(popupFor(FilesView(m_window)), std::tuple(false, true, true));
    EXPECT_EQ(popupFor(SearchView(m_window)), std::tuple(false, true, true));
    // The images view gets neither the folder commands nor the columns, since it is neither the
    // tree nor a list with columns.
    EXPECT_EQ(popupFor(ImagesView(m_window)), std::tuple(false, false, true));
    // The main menu's items stay as they were.
    EXPECT_TRUE(m_window.Action(QStringLiteral("actFolderAdd"))->isVisible());
}

TEST_F(CommandsTest, ColumnsBoxShowsAndHidesColumnsOfTheFilesList)
{
    NotesTabs(m_window).setCurrentIndex(1);
    FilesTabs(m_window).setCurrentIndex(0);
    // Triggered without the menu being opened on a view first, so the tabs set above decide which
    // list the box is for.
    PopupItem(m_window, "miFilesColumns").trigger();
    ColumnsBox *box = m_window.findChild<ColumnsBox *>(QStringLiteral("ColumnsBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), Text("msgCustomizeTitle"));
    EXPECT_EQ(box->toolTip(), Text("msgCustomizeHint"));
    QHeaderView *header = FilesView(m_window).header();
    const int hidden = header->hiddenSectionCount();
    ASSERT_EQ(box->Items().count(), hidden);
    // The box has to offer something, since the first item is used right after this.
    ASSERT_GT(hidden, 0);

    // Each item carries the number of its column, which the header needs; the item's place in the
    // box is a different number.
    const int section = box->Items().item(0)->data(Qt::UserRole).toInt();
    emit box->Items().itemDoubleClicked(box->Items().item(0));
    EXPECT_FALSE(header->isSectionHidden(section));
    // A column shown by a double-click leaves the box, as the box lists hidden columns.
    EXPECT_EQ(box->Items().count(), hidden - 1);
    EXPECT_TRUE(box->HideColumn(section));
    EXPECT_TRUE(header->isSectionHidden(section));
    // The last visible column stays.
    for (int other = 0; other < header->count(); ++other)
        box->HideColumn(other);
    // The loop tried to hide each column in turn, and one is left, so the last attempt on a
    // visible column was refused.
    EXPECT_EQ(header->count() - header->hiddenSectionCount(), 1);
}

TEST_F(CommandsTest, ColumnsBoxOffersTheColumnsOfTheListItWasOpenedOn)
{
    // Both tabs active: the list the menu was opened on decides, not the tab order.
    NotesTabs(m_window).setCurrentIndex(0);
    FilesTabs(m_window).setCurrentIndex(0);
    // Opens the menu on the given view, starts the box from it and returns the captions it offers.
    // When no box is found the list is empty, which fails the comparison instead of crashing.
    const auto boxFor = [this](QAbstractItemView &view) {
        emit view.customContextMenuRequested(QPoint(5, 5));
        PopupItem(m_window, "miFilesColumns").trigger();
        FilesPopup(m_window).close();
        ColumnsBox *box = m_window.findChild<ColumnsBox *>(QStringLiteral("ColumnsBox"));
        QStringList captions;
        for (int i = 0; box && i < box->Items().count(); ++i)
            captions << box->Items().item(i)->text();
        return captions;
    };
    // Goes through the columns in their visual order and turns each place into the column's own
    // number, so the expected captions come in the order in which the header would show them. The
    // box has to match this order too.
    const auto hiddenOf = [](const QTreeView &view) {
        QStringList captions;
        const QHeaderView *header = view.header();
        for (int visual = 0; visual < header->count(); ++visual)
            if (header->isSectionHidden(header->logicalIndex(visual)))
                captions << view.model()->headerData(header->logicalIndex(visual), Qt::Horizontal).toString();
        return captions;
    };
    // The two lists hide different columns (the Search list also its Attributes).
    ASSERT_NE(hiddenOf(FilesView(m_window)), hiddenOf(SearchView(m_window)));
    // The same box is asked for both lists in turn, so the second call also shows that it changes
    // over to the other list.
    EXPECT_EQ(boxFor(FilesView(m_window)), hiddenOf(FilesView(m_window)));
    EXPECT_EQ(boxFor(SearchView(m_window)), hiddenOf(SearchView(m_window)));
}

// Makes three changes the window does not know of: a new folder, the deletion of the focused
// folder, and the deletion of a folder that is then clicked. The first two are followed by the
// refresh command, the third finds out by itself.
TEST_F(CommandsTest, RefreshShowsWhatChangedBehindTheWindowAndKeepsTheFocus)
{
    const std::int32_t musicId = m_catalogue.Id(QStringLiteral("Music"));
    const std::int32_t subId = m_catalogue.Id(QStringLiteral("Music/Sub"));
    Expand(Node(Root(), QStringLiteral("Music")));
    SelectFolder(Node(Node(Root(), QStringLiteral("Music")), QStringLiteral("Sub")));
    // Written on the catalogue's thread but not through the window, as another client
    // writes: the window shows nothing of it until it reads again.
    const auto change = [this](std::function<void(TQORBDatabase &)> write) {
        bool done = false;
        m_window.Catalogue().Request<bool>(
            CatalogueOwner::Wait::None, &m_window,
            [write](TQORBDatabase &database) {
                write(database);
                database.Commit();
                return true;
            },
            CatalogueOwner::IfDone([&done](bool) { done = true; }));
        ASSERT_TRUE(QTest::qWaitFor([&done] { return done; }, 30000));
    };
    change([musicId](TQORBDatabase &database) {
        FilePtr fresh = TQORBFile::Acquire(database.CreateEntry(musicId));
        fresh->Name = QStringLiteral("Fresh");
        fresh->Attributes = faDirectory;
        database.WriteEntry(*fresh);
    });
    EXPECT_EQ(Node(Node(Root(), QStringLiteral("Music")), QStringLiteral("Fresh")), nullptr);

    Run("actViewRefresh");
    // The node is fetched again after the refresh; a pointer from before may belong to the old
    // tree.
    QStandardItem *music = Node(Root(), QStringLiteral("Music"));
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(FolderView(m_window).isExpanded(music->index()));
    EXPECT_NE(Node(music, QStringLiteral("Fresh")), nullptr);
    // Gives -1 when no folder is current, so a lost focus fails the comparison with a real ID.
    const auto focusedId = [this] {
        const QStandardItem *node = FolderModel(m_window).itemFromIndex(FolderView(m_window).currentIndex());
        return node ? node->data(FolderTreeModel::IdRole).toInt() : -1;
    };
    EXPECT_EQ(focusedId(), subId);

    // The focused folder deleted meanwhile: the focus falls back to its parent, whose
    // Files list no longer has it.
    change([subId](TQORBDatabase &database) { database.DeleteEntry(subId); });
    Run("actViewRefresh");
    EXPECT_EQ(focusedId(), musicId);
    EXPECT_EQ(Node(Node(Root(), QStringLiteral("Music")), QStringLiteral("Sub")), nullptr);
    // -1 means that the entry has no row. The line after it makes sure the list was really filled
    // and is not just empty.
    EXPECT_EQ(FilesModel(m_window).RowOfEntry(subId), -1);
    EXPECT_GE(FilesModel(m_window).RowOfEntry(m_catalogue.Id(QStringLiteral("Music/b.txt"))), 0);

    // A folder deleted behind the window and then clicked: the user is told, and the
    // tree is read again without it.
    const std::int32_t sameId = m_catalogue.Id(QStringLiteral("same"));
    change([sameId](TQORBDatabase &database) { database.DeleteEntry(sameId); });
    QStringList texts;
    // The poll is ready before the click, because the message may come while SelectFolder still
    // waits for the catalogue.
    const TestPoll answered = AnswerMessageBoxes({QMessageBox::Ok}, &texts);
    SelectFolder(Node(Root(), QStringLiteral("same")));
    EXPECT_TRUE(answered.Wait());
    answered.Stop();
    EXPECT_EQ(texts, QStringList{Text("msgEntryGone")});
    ASSERT_TRUE(QTest::qWaitFor([this] { return Node(Root(), QStringLiteral("same")) == nullptr; }, 30000));
    // "Same" differs from the deleted folder in the case of one letter and has to remain.
    EXPECT_NE(Node(Root(), QStringLiteral("Same")), nullptr);
}

TEST_F(CommandsTest, PropertiesOkRefreshesTheRowAndTheTreeAndRootDoesNothing)
{
    SelectFolder(Root());
    Run("actFolderProperties"); // the root: no dialog, which would wait here for ever

    // A folder's new caption shows in the Files list and in the tree.
    const std::int32_t music = m_catalogue.Id(QStringLiteral("Music"));
    FilesView(m_window).setFocus();
    // The root's folder is shown in the Files list, so Music has a row there; this way the command
    // gets its entry from the list, and the tree has to follow.
    FilesView(m_window).setCurrentIndex(FilesModel(m_window).index(FilesModel(m_window).RowOfEntry(music), 0));
    Settle();
    // The dialog is filled once its entry is read: the caption is given then.
    const TestPoll edit(
        [] {
            // An empty caption means that the entry has not been read yet. Text set at that moment
            // could be overwritten when the entry arrives.
            const QWidget *dialog = QApplication::activeModalWidget();
            const auto *caption = dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("dxedtCaption")) : nullptr;
            return caption && !caption->text().isEmpty();
        },
        [] {
            QWidget *dialog = QApplication::activeModalWidget();
            dialog->findChild<QLineEdit *>(QStringLiteral("dxedtCaption"))->setText(QStringLiteral("Songs"));
            dialog->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
        });
    Run("actFolderProperties");
    ASSERT_TRUE(edit.Wait());
    Settle();
    // The row is looked up by ID again, since the new name can give the entry another place in the
    // list.
    const int row = FilesModel(m_window).RowOfEntry(music);
    EXPECT_EQ(FilesModel(m_window).index(row, 0).data().toString(), QStringLiteral("Songs"));
    EXPECT_NE(Node(Root(), QStringLiteral("Songs")), nullptr);
    Close();
    EXPECT_EQ(Stored(music)->Name, QStringLiteral("Songs"));
}

// The same catalogue, opened while its file could not be written; its private
// copies go to m_tmp. The file is writable again once the window has it open (a
// test that crashes leaves nothing undeletable): the window still takes it for
// read-only, as it was when opened.
class ReadOnlyCommandsTest : public CommandsTest {
protected:
    void SetUp() override
    {
        // The old value is kept for TearDown. TMPDIR is changed before the window opens the
        // catalogue, so its private copy lands in an empty folder that the tests can count.
        m_oldTmp = qgetenv("TMPDIR");
        m_catalogue = MakeBrowserCatalogue(QStringLiteral("readonly"));
        // The file's content and the error log are recorded before the opening and compared at the
        // end of the test.
        m_bytes = TestSupport::ReadFile(m_catalogue.fileName);
        m_tmp = TestSupport::NewFolder(QStringLiteral("tmp"));
        qputenv("TMPDIR", QFile::encodeName(m_tmp));
        m_log = ErrorLogText();
        // The file is unwritable while this object lives, that is until SetUp returns, which is
        // after Open has waited for the catalogue.
        ImmutableFile immutable(m_catalogue.fileName);
        // Where the file cannot be made unwritable the test is skipped. TearDown still runs then
        // and puts TMPDIR back, though no catalogue was opened.
        if (!immutable.Available())
            GTEST_SKIP() << immutable.Reason().toStdString();
        ShowActive(m_window);
        Open();
    }
    void TearDown() override
    {
        m_window.CloseDatabase();
        EXPECT_TRUE(::Settle(m_window));
        // A variable that was not set is removed again, which differs from setting it to an empty
        // value.
        if (m_oldTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_oldTmp);
    }
    static QByteArray ErrorLogText() { return TestSupport::ReadFile(AppPaths::WritableFile(QStringLiteral("errorlog.tmp"))); }
    // Counts whatever lies in the temporary folder, so it gives the number of private copies as
    // long as nothing else is put there.
    int Copies() const { return QDir(m_tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(); }

    // Runs the command and closes what it brings up: the texts of message boxes,
    // and the class of any other modal window (a command that went ahead), a line each.
    std::string Shown(const std::function<void()> &command)
    {
        // Shared between this function and the poll, so the list stays valid for whichever of them
        // is finished last.
        auto shown = std::make_shared<QStringList>();
        const TestPoll closer([shown] {
            QWidget *modal = QApplication::activeModalWidget();
            // The message box is tested first because it is a dialog too; the other way round its
            // text would be lost and just a class name recorded.
            if (auto *box = qobject_cast<QMessageBox *>(modal); box && box->isVisible()) {
                *shown << box->text();
                box->reject();
            } else if (auto *dialog = qobject_cast<QDialog *>(modal); dialog && dialog->isVisible()) {
                *shown << QString::fromLatin1(dialog->metaObject()->className());
                dialog->reject();
            }
            // Never reports itself done, because a command may bring up more than one window. The
            // caller stops it once nothing modal is left.
            return false;
        });
        command();
        Settle();
        // Every command here answers with one box (or one dialog) or more; the last
        // of them is closed once nothing modal is left.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !shown->isEmpty() && !QApplication::activeModalWidget(); }, 30000));
        closer.Stop();
        return shown->join(u'\n').toStdString();
    }
    std::string Shown(const char *action)
    {
        return Shown([this, action] { m_window.Action(QString::fromLatin1(action))->trigger(); });
    }

    QByteArray m_bytes;
    QString m_tmp;
    QByteArray m_oldTmp;
    QByteArray m_log;
};

// Tries the changing commands one after another on a catalogue opened read-only, expects the same
// message each time, and at the end compares the file and the error log with their state before
// the opening.
TEST_F(ReadOnlyCommandsTest, OpensWithItsTitleSayingSoAndRefusesEveryChange)
{
    EXPECT_EQ(m_window.windowTitle(),
              Text("msgReadOnlyCaption").arg(QStringLiteral("Music")) + QStringLiteral(" - Talvern Quorbis"));
    EXPECT_EQ(Copies(), 1);
    const QStringList top = ChildCaptions(Root());
    EXPECT_TRUE(top.contains(QStringLiteral("Music")) && top.contains(QStringLiteral("Disc")))
        << top.join(u',').toStdString();
    QStandardItem *music = Node(Root(), QStringLiteral("Music"));
    QStandardItem *disc = Node(Root(), QStringLiteral("Disc"));
    ASSERT_TRUE(music && disc);
    SelectFolder(music);
    EXPECT_TRUE(RowNames(FilesModel(m_window)).contains(QStringLiteral("b.txt")));

    // The message names the original file the user opened, not the private copy.
    const std::string refused = Text("msgErrDatabaseReadOnly").arg(m_catalogue.fileName).toStdString();
    for (const char *action : {"actFolderDelete", "actFolderAdd", "actFolderMove", "actFolderImport",
                               "actDatabasePassword", "actBookmarkAdd", "actBookmarkDelete"})
        EXPECT_EQ(Shown(action), refused) << action;
    const QPersistentModelIndex musicIndex(music->index());
    const QPersistentModelIndex discIndex(disc->index());
    // The drop is announced directly, since the move command is already refused and no drag gets
    // that far.
    EXPECT_EQ(Shown([&] { emit FindChild<FolderDrag>(m_window, "FolderDrag").Dropped(musicIndex, discIndex); }), refused) << "a drop";
    // The rescan is tried on Disc, the volume root, so that the refusal comes from the read-only
    // state and not from the choice of folder.
    SelectFolder(disc);
    EXPECT_EQ(Shown("actFolderRescan"), refused);

    // Properties shows the entry; its OK is refused and the dialog stays for Cancel.
    SelectFolder(music);
    auto texts = std::make_shared<QStringList>();
    auto okClicked = std::make_shared<bool>(false);
    // The OK below waits in the box it brings up: the poll's next step answers it.
    const TestPoll drive([texts, okClicked] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(dialog); box && box->isVisible()) {
            *texts << box->text();
            box->reject();
        } else if (auto *ok = dialog ? dialog->findChild<QPushButton *>(QStringLiteral("btnOK")) : nullptr;
                   ok && ok->isEnabled()) {
            // The flag is set before the click, because the click does not return until the box is
            // closed and the poll runs again in the meantime.
            if (!*okClicked) {
                *okClicked = true;
                dialog->findChild<QLineEdit *>(QStringLiteral("dxedtCaption"))->setText(QStringLiteral("Songs"));
                ok->click();
            } else {
                dialog->findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
                return true;
            }
        }
        return false;
    });
    m_window.Action(QStringLiteral("actFolderProperties"))->trigger();
    ASSERT_TRUE(drive.Wait());
    Settle();
    // Exactly one message was recorded; a second box would add a line and fail the comparison.
    EXPECT_EQ(texts->join(u'\n').toStdString(), refused);
    EXPECT_NE(Node(Root(), QStringLiteral("Music")), nullptr);

    Close();
    EXPECT_EQ(Copies(), 0) << "the private copy goes with the close";
    EXPECT_EQ(m_window.windowTitle(), QStringLiteral("Talvern Quorbis"));
    // Byte for byte the same as before, so neither the refused commands nor the close touched the
    // original.
    EXPECT_EQ(TestSupport::ReadFile(m_catalogue.fileName), m_bytes);
    // Nothing was tried on the copy that the engine refuses (the bookmarks at the close).
    EXPECT_EQ(ErrorLogText(), m_log);
}

TEST(ActionList, CategoriesAndTheCommandsNowBuiltAreEnabled)
{
    // No catalogue is opened here. The commands are enabled nevertheless, since they refuse with a
    // message when triggered and are not greyed out.
    const TDialogMain window;
    const std::pair<const char *, const char *> categories[] = {
        {"actDatabasePassword", "Database"}, {"actFolderExplorerDrive", "Folder"}, {"actViewTightenTop", "View"},
        {"actSoundsVolumeUp", "Sounds"}, {"actHelpAbout", "Help"}, {"actSystemExit", "System"},
        {"actBookmarkDelete", "Bookmarks"}};
    // The name of the action comes first in each pair, the category it has to be filed under
    // second.
    for (const auto &[name, category] : categories)
        EXPECT_EQ(window.Action(QString::fromLatin1(name))->property("category").toString(),
                  QString::fromLatin1(category)) << name;
    for (const char *name : {"actDatabasePassword", "actFolderDelete", "actFolderMove", "actFolderProperties",
                             "actFolderExplorer", "actHelpSupport", "actHelpAbout", "actBookmarkAdd", "actBookmarkDelete"})
        EXPECT_TRUE(window.Action(QString::fromLatin1(name))->isEnabled()) << name;
}

TEST(SupportMail, AddressAndSubjectArePercentEncoded)
{
    // An unencoded "&" or "=" in the subject would be taken for a further field, and "#" would end
    // the query. So "&" becomes %26, "?" %3F, "=" %3D, "#" %23 and a space %20, while the "@" of
    // the address stays as it is.
    EXPECT_EQ(TDialogMain::SupportMailUrl(QStringLiteral("help&x@example.org"), QStringLiteral("Quorbis 1.0 & more?=#"))
                  .toEncoded(),
              QByteArray("mailto:help%26x@example.org?subject=Quorbis%201.0%20%26%20more%3F%3D%23"));
}

} // namespace

#include "DialogMainCommandsTest.moc"

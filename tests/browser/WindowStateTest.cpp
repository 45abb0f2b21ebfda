// The recent list, the window settings and the start-up command line.

#include "BrowserCatalogue.h"
#include "BrowserWindow.h"
#include "catalogue/QORBDatabase.h"
#include "shell/ErrorReport.h"
#include "shell/SettingsStore.h"
#include "shell/gui/CommandFailure.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <gtest/gtest.h>

using namespace quorbis;

namespace {

// Checks what the main window keeps from one run to the next and what it does with its start-up
// arguments. Tests that depend on stored settings clear or fill them first, because the window
// takes them up when it is made. Where saved values matter, the first window lives in an inner
// block, so that it is gone before the store is read or a second window is made. Message boxes are
// answered by polls set up before the call that brings them.
QStringList Names(std::initializer_list<const char *> names)
{
    QStringList list;
    for (const char *name : names)
        list << QString::fromUtf8(name);
    return list;
}

// Replaces the stored recent list with exactly these values, gaps included; an empty list leaves
// none. It has to run before the window is made.
void WriteRecents(std::initializer_list<std::pair<const char *, const char *>> values)
{
    SettingsStore store(QStringLiteral("Recents"));
    store.RemoveKey();
    // Opened after the removal, so the values are written to a new key.
    SettingsStore fresh(QStringLiteral("Recents"));
    for (const auto &[name, value] : values)
        fresh.WriteString(QString::fromUtf8(name), QString::fromUtf8(value));
}

TEST(RecentList, AddMovesToTopAndKeepsFour)
{
    WriteRecents({});
    TDialogMain window;
    for (const char *name : {"/c/a.qrb", "/c/b.qrb", "/c/c.qrb", "/c/d.qrb"})
        window.AddRecent(QString::fromUtf8(name));
    EXPECT_EQ(window.Recents(), Names({"/c/d.qrb", "/c/c.qrb", "/c/b.qrb", "/c/a.qrb"}));
    // The entry moves up but keeps its first spelling: the list shows b.qrb, not B.QRB.
    window.AddRecent(QStringLiteral("/c/B.QRB")); // third, compared without case
    EXPECT_EQ(window.Recents(), Names({"/c/b.qrb", "/c/d.qrb", "/c/c.qrb", "/c/a.qrb"}));
    window.AddRecent(QStringLiteral("/c/e.qrb")); // a fifth drops the oldest
    EXPECT_EQ(window.Recents(), Names({"/c/e.qrb", "/c/b.qrb", "/c/d.qrb", "/c/c.qrb"}));
    // Removing ignores case as well: D.qrb takes out d.qrb.
    window.RemoveRecent(QStringLiteral("/c/D.qrb"));
    EXPECT_EQ(window.Recents(), Names({"/c/e.qrb", "/c/b.qrb", "/c/c.qrb"}));
}

TEST(RecentList, LoadStopsAtTheFirstGapAndSaveRewrites)
{
    // Recent1 is missing, so loading ends after Recent0 and three.qrb is not taken.
    WriteRecents({{"Recent0", "/c/one.qrb"}, {"Recent2", "/c/three.qrb"}});
    {
        TDialogMain window;
        EXPECT_EQ(window.Recents(), Names({"/c/one.qrb"}));
        window.AddRecent(QStringLiteral("/c/two.qrb"));
    }
    // The two entries fill Recent0 and Recent1. An old Recent2 left in the store would no longer
    // be behind a gap, and the next load would take it as a third entry.
    const SettingsStore store(QStringLiteral("Recents"), SettingsStore::Mode::ReadOnly);
    EXPECT_EQ(store.ReadString(QStringLiteral("Recent0")), QStringLiteral("/c/two.qrb"));
    EXPECT_EQ(store.ReadString(QStringLiteral("Recent1")), QStringLiteral("/c/one.qrb"));
    EXPECT_FALSE(store.Contains(QStringLiteral("Recent2")));
}

TEST(RecentList, MenuEnabledAsSoonAsItHoldsAnItem)
{
    WriteRecents({});
    TDialogMain window;
    // The pointer is kept across the language switch, so the same menu object is checked before
    // and after.
    QMenu *recent = &RecentMenu(window);
    EXPECT_FALSE(recent->menuAction()->isEnabled());
    window.AddRecent(QStringLiteral("/c/a.qrb"));
    EXPECT_TRUE(recent->menuAction()->isEnabled());
    EXPECT_EQ(recent->actions().size(), 1);
    window.ApplyLanguage(1); // a language switch keeps it as it is
    EXPECT_TRUE(recent->menuAction()->isEnabled());
    // Back to the first language, so that the switch is not left behind for later tests.
    window.ApplyLanguage(0);
}

TEST(WindowSettings, FirstStartFitsTheScreen)
{
    SettingsStore(QStringLiteral("Settings")).RemoveKey();
    // Saved column widths would hide the defaults checked below, so the lists' own keys go too.
    for (const char *key : {"Lists\\Files", "Lists\\Search"})
        SettingsStore(QString::fromLatin1(key)).RemoveKey();
    TDialogMain window;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Two thirds of the free screen area: 1920 pixels wide gives 1280. The tolerance of 2 allows
    // for rounding.
    EXPECT_NEAR(window.width(), area.width() * 2 / 3, 2);
    EXPECT_NEAR(window.height(), area.height() * 2 / 3, 2);
    EXPECT_NEAR(window.geometry().center().x(), area.center().x(), 2);
    EXPECT_GE(FilesView(window).columnWidth(EntryListModel::ColName), 250);
    EXPECT_GE(SearchView(window).columnWidth(EntryListModel::ColName), 250);
    EXPECT_LT(FilesView(window).columnWidth(EntryListModel::ColSize), 250);
}

TEST(CommandFailure, StopBoxWithTheProgramsTitle)
{
    TDialogMain window;
    ShowActive(window);
    std::vector<ShownBox> shown;
    AnswerMessageBoxes({QMessageBox::Ok}, nullptr, &shown);
    // The exception must not leave RunCommand; its text becomes the text of the box. The call
    // returns once the box is answered, so the result can be checked at once.
    RunCommand("{00000000-0000-0000-0000-000000000000}", [] { throw QrbError(QStringLiteral("disk gone")); });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front().title, QStringLiteral("Talvern Quorbis"));
    EXPECT_EQ(shown.front().text, QStringLiteral("disk gone"));
    EXPECT_EQ(shown.front().icon, QMessageBox::Critical);
}

TEST(WindowSettings, RoundTrip)
{
    SettingsStore(QStringLiteral("Settings")).RemoveKey();
    // These outlive the first window and hold the sizes it really had: a splitter may adjust the
    // sizes it is asked for.
    QRect geometry;
    QList<int> folders;
    QList<int> notes;
    {
        TDialogMain window;
        // The defaults are checked first and then both switched, so the second window cannot pass
        // by merely starting with its defaults.
        EXPECT_TRUE(window.Action(QStringLiteral("actViewSearchAdvanced"))->isChecked());
        EXPECT_FALSE(window.Action(QStringLiteral("actViewFilesAdvanced"))->isChecked());
        ShowActive(window);
        window.setGeometry(QRect(40, 50, 700, 520));
        window.findChild<QSplitter *>(QStringLiteral("spltFolders"))->setSizes({180, 500});
        window.SetNotesShare(0.5);
        window.Action(QStringLiteral("actViewSearchAdvanced"))->setChecked(false);
        window.Action(QStringLiteral("actViewFilesAdvanced"))->setChecked(true);
        FilesView(window).setColumnHidden(FilesModel(window).SectionOf(EntryListModel::ColCreated), false);
        geometry = window.geometry();
        folders = window.findChild<QSplitter *>(QStringLiteral("spltFolders"))->sizes();
        notes = window.findChild<QSplitter *>(QStringLiteral("spltProperties"))->sizes();
    }
    const SettingsStore store(QStringLiteral("Settings"), SettingsStore::Mode::ReadOnly);
    EXPECT_EQ(store.ReadBinary(QStringLiteral("MainWindow")).size(), 44);
    EXPECT_EQ(store.ReadInteger(QStringLiteral("FoldersPanel")), folders.value(0));
    // The folders splitter is stored by its first pane, the notes splitter by its second.
    EXPECT_EQ(store.ReadInteger(QStringLiteral("NotesPanel")), notes.value(1));

    TDialogMain again;
    ShowActive(again);
    EXPECT_EQ(again.geometry(), geometry);
    EXPECT_EQ(again.findChild<QSplitter *>(QStringLiteral("spltFolders"))->sizes().value(0), folders.value(0));
    EXPECT_EQ(again.findChild<QSplitter *>(QStringLiteral("spltProperties"))->sizes().value(1), notes.value(1));
    EXPECT_FALSE(again.Action(QStringLiteral("actViewSearchAdvanced"))->isChecked());
    // The two switches are also checked through the views whose preview they turn on and off.
    EXPECT_FALSE(SearchView(again).PreviewEnabled());
    EXPECT_TRUE(FilesView(again).PreviewEnabled());
    EXPECT_FALSE(FilesView(again).isColumnHidden(FilesModel(again).SectionOf(EntryListModel::ColCreated)));
}

TEST(StartupCommandLine, NoneCatalogueAndSwitches)
{
    const BrowserCatalogue catalogue = MakeBrowserCatalogue(QStringLiteral("startup"));

    WriteRecents({});
    {
        TDialogMain window;
        // Nothing names a catalogue and the recent list has none to fall back on.
        window.HandleStartup({QStringLiteral("/a")}); // empty recent list: nothing
        ASSERT_TRUE(Settle(window));
        EXPECT_FALSE(window.IsDatabaseOpen());
        window.HandleStartup({catalogue.fileName});
        ASSERT_TRUE(Settle(window));
        ASSERT_TRUE(window.IsDatabaseOpen());
        EXPECT_EQ(window.DatabaseTitle(), QStringLiteral("Music"));
    } // closing records it as the most recent

    // Made after the first window is gone, so it loads the list with the catalogue that one had
    // open.
    TDialogMain window;
    ASSERT_EQ(window.Recents().value(0), catalogue.fileName);
    window.HandleStartup({});
    ASSERT_TRUE(Settle(window));
    ASSERT_TRUE(window.IsDatabaseOpen());
    EXPECT_EQ(window.Catalogue().FileName(), catalogue.fileName);
    // Closed first, so that an open catalogue further down shows that the switch itself opened it.
    window.CloseDatabase();
    // "/S": the last catalogue, then Search...; its wizard is closed once it shows.
    auto shown = std::make_shared<QString>();
    // The poll's function holds its own share of the string, so the name can be written whenever
    // the dialog comes up.
    const TestPoll closeModal([] { return QApplication::activeModalWidget() != nullptr; },
                              [shown] {
                                  QWidget *modal = QApplication::activeModalWidget();
                                  *shown = QString::fromLatin1(modal->metaObject()->className());
                                  modal->close();
                              });
    window.HandleStartup({QStringLiteral("/S")});
    ASSERT_TRUE(Settle(window));
    EXPECT_TRUE(window.IsDatabaseOpen());
    ASSERT_TRUE(closeModal.Wait());
    // Qt's class name includes the namespace.
    EXPECT_EQ(*shown, QStringLiteral("quorbis::TDialogSearch"));
}

// A catalogue with one folder whose inventory of change numbers (page 2) is zeroed:
// opening it alone does not tell, the check of its fixed pages does.
QString CatalogueWithPage2Zeroed(const QString &fileName)
{
    // An empty result stands for any failure in here; the caller asserts on it.
    if (!TQORBDatabase::CreateDatabase(fileName))
        return {};
    {
        // The database is destroyed at the end of this block, before the file is read and changed
        // as plain bytes.
        TQORBDatabase db;
        if (!db.Open(fileName))
            return {};
        FilePtr folder = TQORBFile::Acquire(db.CreateEntry(0));
        folder->Name = QStringLiteral("folder");
        db.WriteEntry(*folder);
    }
    QByteArray bytes = TestSupport::ReadFile(fileName);
    // The page size is a 16-bit number with its low byte first: 0x00 and 0x20 give 8192. Without
    // the unsigned casts a byte of 0x80 or more would turn negative and spoil the result.
    const int pageSize = static_cast<unsigned char>(bytes.at(16)) | static_cast<unsigned char>(bytes.at(17)) << 8;
    // Pages count from 0, so page 2 needs three whole pages. With 8192 bytes each, the file must
    // have at least 24576, and bytes 16384 to 24575 are zeroed.
    if (bytes.size() < 3 * pageSize)
        return {};
    // As many bytes go in as come out, so the file keeps its length and the other pages their
    // places.
    bytes.replace(2 * pageSize, pageSize, QByteArray(pageSize, '\0'));
    TestSupport::WriteFile(fileName, bytes);
    return fileName;
}

TEST(StartupCommandLine, BadArgumentShowsTheOpenCommandsMessage)
{
    WriteRecents({});
    const QString missing = TestSupport::HomeFolder() + QStringLiteral("/gone.qrb");
    const QString notCatalogue = TestSupport::HomeFolder() + QStringLiteral("/plain.qrb");
    QFile plain(notCatalogue);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    // The file exists and can be read but holds no catalogue, so it has to fail differently from
    // the missing one.
    plain.write(QByteArray(4096, 'x'));
    plain.close();

    const QString damaged = CatalogueWithPage2Zeroed(TestSupport::HomeFolder() + QStringLiteral("/damaged.qrb"));
    ASSERT_FALSE(damaged.isEmpty());

    TDialogMain window;
    ShowActive(window);
    struct Case { QString file; QString expected; };
    const Case cases[] = {
        {missing, QStringLiteral("The database \"%1\" does not exist.").arg(missing)},
        {notCatalogue, QStringLiteral("Cannot open the database \"%1\".\n\n%2")
                           .arg(notCatalogue, TQORBDatabase::OpenResultText(TQORBDatabase::OpenResult::NotCatalogue))},
        // Refused as qrb's writers refuse it, before the window could write to it.
        {damaged, QStringLiteral("Cannot open the database \"%1\".\n\n%2")
                      .arg(damaged, TQORBDatabase::OpenResultText(TQORBDatabase::OpenResult::Damaged))}};
    // One window takes all the cases in turn, so a refused file must not keep it from trying the
    // next.
    for (const Case &c : cases) {
        std::vector<ShownBox> shown;
        AnswerMessageBoxes({QMessageBox::Ok}, nullptr, &shown);
        window.HandleStartup({c.file});
        ASSERT_TRUE(Settle(window));
        // The message may still be on its way after the window has settled, so it is awaited by
        // itself.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.empty(); }, 30000)) << c.file.toStdString();
        EXPECT_EQ(shown.front().text, c.expected);
        EXPECT_EQ(shown.front().title, QStringLiteral("Talvern Quorbis"));
        EXPECT_FALSE(shown.front().busyCursor); // the wait ended before the message
        EXPECT_FALSE(window.IsDatabaseOpen());
    }
}

TEST(StartupCommandLine, GoneRecentAsksAndRemovesOnYes)
{
    const QString missing = TestSupport::HomeFolder() + QStringLiteral("/gone.qrb");
    // The temporary UTF-8 bytes live until the end of this statement, long enough for the values
    // to be written.
    WriteRecents({{"Recent0", missing.toUtf8().constData()}});
    TDialogMain window;
    ShowActive(window);
    QStringList texts;
    // The answers are used in order: Ok for the message that the file is gone, then No to taking
    // it off the list.
    AnswerMessageBoxes({QMessageBox::Ok, QMessageBox::No}, &texts);
    window.HandleStartup({});
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts.at(0).contains(missing));
    EXPECT_EQ(window.Recents(), QStringList{missing});

    // The entry is still there after No, so the same start asks again, and Yes now empties the
    // list.
    AnswerMessageBoxes({QMessageBox::Ok, QMessageBox::Yes});
    window.HandleStartup({});
    EXPECT_TRUE(window.Recents().isEmpty());
}

} // namespace

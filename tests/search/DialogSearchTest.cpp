// The search wizard and the express popup over the main window and a real
// catalogue: settings, the hits in the Search list, stops, navigation to a hit.

#include "browser/BrowserWindow.h"
#include "catalogue/QORBDatabase.h"
#include "search/gui/DialogSearch.h"
#include "shell/SettingsStore.h"
#include "shell/gui/FormHelpers.h"
#include "support/TestScope.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <set>

using namespace quorbis;

namespace {

// Writes entries through the catalogue layer; the file is closed at the end.
class CatalogueWriter {
public:
    // The database has to be created before it can be opened. A failure is only reported here,
    // since a constructor cannot use ASSERT.
    explicit CatalogueWriter(const QString &fileName)
    {
        EXPECT_TRUE(TQORBDatabase::CreateDatabase(fileName));
        EXPECT_TRUE(m_db.Open(fileName));
    }
    // Commits before closing. A writer must go out of scope before a window opens the same file.
    ~CatalogueWriter()
    {
        m_db.Commit();
        m_db.Close();
    }
    // CreateEntry gives the new entry its ID below parent, then the record is filled and written
    // under that ID. The ID is returned so that it can serve as the parent of further entries;
    // parent 0 puts an entry at the top.
    std::int32_t Add(std::int32_t parent, const QString &name, std::uint32_t attributes = faNormal,
                     const QString &comment = {})
    {
        FilePtr file = TQORBFile::Acquire(m_db.CreateEntry(parent));
        file->Name = name;
        file->Attributes = attributes;
        file->FileSize = 100;
        file->Comment = comment;
        m_db.WriteEntry(*file);
        // The comment is stored by a call of its own, which entries without one skip.
        if (!comment.isEmpty())
            m_db.WriteNotes(*file);
        return file->ID;
    }

private:
    TQORBDatabase m_db;
};

// The IDs let tests start a search at a certain folder and check where a hit leads. The names in
// allBelowDisc are sorted and leave out the disc itself.
struct SmallCatalogue {
    QString fileName;
    std::int32_t disc = 0;
    std::int32_t docs = 0;
    std::int32_t many = 0;
    std::int32_t report = 0;
    QStringList allBelowDisc;
};

// Makes Disc with two folders: Docs holds abcdef.txt, xabc.txt and README, and Many holds
// file00.dat to file29.dat. That is 35 names below the disc. The writer closes the file when the
// function returns, before a window opens it.
SmallCatalogue MakeSmallCatalogue()
{
    SmallCatalogue cat;
    cat.fileName = TestSupport::NewFolder(QStringLiteral("wizard")) + QStringLiteral("/Search.qrb");
    CatalogueWriter writer(cat.fileName);
    cat.disc = writer.Add(0, QStringLiteral("Disc"), faDirectory | faVolume);
    cat.docs = writer.Add(cat.disc, QStringLiteral("Docs"), faDirectory);
    cat.report = writer.Add(cat.docs, QStringLiteral("abcdef.txt"));
    writer.Add(cat.docs, QStringLiteral("xabc.txt"));
    writer.Add(cat.docs, QStringLiteral("README"));
    cat.many = writer.Add(cat.disc, QStringLiteral("Many"), faDirectory);
    cat.allBelowDisc << QStringLiteral("Docs") << QStringLiteral("abcdef.txt") << QStringLiteral("xabc.txt")
                     << QStringLiteral("README") << QStringLiteral("Many");
    for (int i = 0; i < 30; ++i) {
        // Two digits with a leading zero make the order by name the same as the order by number.
        const QString name = QStringLiteral("file%1.dat").arg(i, 2, 10, QLatin1Char('0'));
        writer.Add(cat.many, name);
        cat.allBelowDisc << name;
    }
    cat.allBelowDisc.sort();
    return cat;
}

// For tests that care about which hits are listed and not about their order.
QStringList SortedNames(const QAbstractItemModel &model)
{
    QStringList names = RowNames(model);
    names.sort();
    return names;
}

// The catalogue is made once and shared by the tests of this suite, which only search it. The
// window is new for each test, so the Search list starts empty.
class DialogSearchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_cat = MakeSmallCatalogue(); }

    void SetUp() override
    {
        // Wizards take their first criteria from these settings, so what an earlier test stored
        // must be gone before one is made.
        SettingsStore(QStringLiteral("Search")).RemoveKey();
        ShowActive(m_window);
        ASSERT_EQ(OpenAndSettle(m_window, s_cat.fileName), TDialogMain::OpenResult::Opened);
    }

    // The wizard writes its hits straight into the window's Search list. With express given, the
    // search starts without a click on Next; without it, the wizard waits on its first page. The
    // caller's pointer must go before the window, which is the wizard's parent.
    std::unique_ptr<TDialogSearch> Wizard(std::int32_t folder, const TSearchExpress *express = nullptr)
    {
        // The Folder field shows what the window read; these tests look past it.
        auto wizard = std::make_unique<TDialogSearch>(m_window.Catalogue(), folder, QString(), express,
                                                      SearchModel(m_window), &m_window);
        wizard->show();
        return wizard;
    }
    // The name must be that of an existing button, since the result is dereferenced at once.
    static QPushButton &Button(QWidget &window, const char *name)
    {
        return *window.findChild<QPushButton *>(QString::fromLatin1(name));
    }
    // Next until the search has run; true when it reached the Done page.
    // Runs body on the wizard once a window command has opened it.
    static void OnWizard(std::function<void(TDialogSearch &)> body)
    {
        // Looks every 20 ms whether a search wizard is the active modal window and arms itself
        // again until it is. It has to be called before the command that opens the wizard, because
        // body must run while the wizard is up.
        QTimer::singleShot(20, &TestScope(), [body] {
            if (auto *wizard = qobject_cast<TDialogSearch *>(QApplication::activeModalWidget()))
                body(*wizard);
            else
                OnWizard(body);
        });
    }
    // Folder commands work on the selected folder, so the tree must have finished loading and hold
    // the focus before one is triggered.
    void SelectFolder(std::int32_t id)
    {
        m_window.NavigateToEntry(id, true);
        ASSERT_TRUE(Settle(m_window));
        FolderView(m_window).setFocus();
    }
    // Clicks Next up to the scanning page and waits for the search to end. The criteria must be
    // ones that each page accepts, as the loop goes on until the page changes. The result is false
    // for a wizard that was closed or stopped on another page.
    static bool RunToEnd(TDialogSearch &wizard)
    {
        while (wizard.CurrentPage() < TDialogSearch::PageScanning)
            Button(wizard, "btnNext").click();
        // Reaching the scanning page does not start the search by itself, so one more click may be
        // due.
        if (!wizard.IsRunning())
            Button(wizard, "btnNext").click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !wizard.IsRunning(); }, 30000));
        return wizard.CurrentPage() == TDialogSearch::PageDone && wizard.isVisible();
    }

    static inline SmallCatalogue s_cat;
    TDialogMain m_window;
};

TEST_F(DialogSearchTest, WizardSearchFillsTheSearchListAndRemembersItsCriteriaNotAnExpressOnes)
{
    // Through the window's command: the Search tab comes to the front.
    NotesTabs(m_window).setCurrentIndex(1);
    // The tab was moved away from the Search list just before, so finding index 0 in front later
    // proves that the command switched it.
    SelectFolder(s_cat.disc);
    bool wizardSeen = false;
    OnWizard([&](TDialogSearch &wizard) {
        wizardSeen = true;
        EXPECT_EQ(wizard.findChild<QLineEdit *>(QStringLiteral("dxedtFolder"))->text(), QStringLiteral("Disc\\"));
        // The criteria are read, changed and set back as a whole, so fields not named here keep
        // their defaults.
        SearchCriteria criteria = wizard.Criteria();
        EXPECT_EQ(criteria.Include, QStringLiteral("*.*")); // the built-in defaults
        EXPECT_EQ(criteria.Limit, 500);
        // A mask without wildcards matches from the start of the name: abcdef.txt is found below,
        // but xabc.txt in the same folder is not.
        criteria.Include = QStringLiteral("abc");
        criteria.Exclude = QStringLiteral("*.dat");
        criteria.FileSize = 1;
        criteria.SizeUpto = 7;
        wizard.SetCriteria(criteria);
        EXPECT_TRUE(RunToEnd(wizard));
        // On the Done page OK is the only way on; there is nothing left to run or to cancel.
        EXPECT_FALSE(Button(wizard, "btnNext").isEnabled());
        EXPECT_TRUE(Button(wizard, "btnOK").isEnabled());
        EXPECT_FALSE(Button(wizard, "btnCancel").isEnabled());
        Button(wizard, "btnOK").click();
    });
    // The wizard opens once the folder's path is read, and ends by OK.
    m_window.Action(QStringLiteral("actFolderSearch"))->trigger();
    // Both conditions are needed. Before the wizard opens there is no modal window either, so its
    // absence alone would end the wait too early.
    ASSERT_TRUE(QTest::qWaitFor([&] { return wizardSeen && !QApplication::activeModalWidget(); }, 60000));
    EXPECT_EQ(NotesTabs(m_window).currentIndex(), 0);
    EXPECT_EQ(RowNames(SearchModel(m_window)), QStringList{QStringLiteral("abcdef.txt")});
    // The column is looked up through SectionOf, since its place in the list need not be the
    // number of ColFolder.
    EXPECT_EQ(SearchModel(m_window).index(0, SearchModel(m_window).SectionOf(EntryListModel::ColFolder)).data(),
              QStringLiteral("Disc\\Docs\\"));
    EXPECT_EQ(SearchView(m_window).currentIndex().row(), 0); // the newest row is focused

    {
        const TSearchExpress express{QStringLiteral("file*"), QString()};
        const auto wizard = Wizard(s_cat.disc, &express);
        EXPECT_TRUE(QTest::qWaitFor([&] { return wizard->CurrentPage() == TDialogSearch::PageDone; }, 30000));
    }
    // Exactly the 30 files in Many; with the earlier hit kept there would be 31.
    EXPECT_EQ(SearchModel(m_window).rowCount(), 30);

    const auto again = Wizard(s_cat.disc);
    // These are the values of the first search, not "file*" from the express one that ran in
    // between.
    const SearchCriteria shown = again->Criteria();
    EXPECT_EQ(shown.Include, QStringLiteral("abc"));
    EXPECT_EQ(shown.Exclude, QStringLiteral("*.dat"));
    EXPECT_EQ(shown.FileSize, 1);
    EXPECT_EQ(shown.SizeUpto, 7);
    EXPECT_EQ(again->CurrentPage(), TDialogSearch::PageFiles);
}

TEST_F(DialogSearchTest, CancelBeforeTheSearchWritesNoSettingAndBlankIncludeIsRefused)
{
    const auto wizard = Wizard(s_cat.disc);
    wizard->findChild<QLineEdit *>(QStringLiteral("dxedtInclude"))->setText(QStringLiteral("   "));
    QStringList texts;
    // The answer is set up before the click, because the message box holds up the code until it is
    // closed.
    AnswerMessageBoxes({QMessageBox::Ok}, &texts);
    Button(*wizard, "btnNext").click();
    EXPECT_EQ(texts.size(), 1);
    // The refused wizard stays on its first page, so the user can correct the field.
    EXPECT_EQ(wizard->CurrentPage(), TDialogSearch::PageFiles);
    wizard->findChild<QLineEdit *>(QStringLiteral("dxedtInclude"))->setText(QStringLiteral("abc"));
    Button(*wizard, "btnNext").click();
    ASSERT_EQ(wizard->CurrentPage(), TDialogSearch::PageAdvanced);
    EXPECT_TRUE(Button(*wizard, "btnBack").isEnabled());
    EXPECT_FALSE(Button(*wizard, "btnOK").isEnabled());
    Button(*wizard, "btnCancel").click();
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_EQ(wizard->result(), QDialog::Rejected);
    // Leaving the first page with a valid mask was not enough to store it; settings are written
    // only once a search is started.
    EXPECT_TRUE(SettingsStore(QStringLiteral("Search")).ValueNames().isEmpty());
}

// A normal search first leaves one hit and the stored mask README, so the express search has both
// an old result and old settings that it must not take over.
TEST_F(DialogSearchTest, ExpressWithBlankIncludeFindsEveryNameAndClearsEarlierHits)
{
    {
        const auto wizard = Wizard(s_cat.disc);
        SearchCriteria criteria = wizard->Criteria();
        criteria.Include = QStringLiteral("README");
        wizard->SetCriteria(criteria);
        ASSERT_TRUE(RunToEnd(*wizard));
    }
    ASSERT_EQ(SearchModel(m_window).rowCount(), 1);
    // Accumulated earlier hits go too: the express search never accumulates.
    SettingsStore(QStringLiteral("Search")).WriteBool(QStringLiteral("Accumulate"), true);

    // A single space counts as blank. The express search takes it as every name, whereas the
    // wizard's own page refuses a blank field.
    const TSearchExpress express{QStringLiteral(" "), QString()};
    const auto wizard = Wizard(s_cat.disc, &express);
    ASSERT_TRUE(QTest::qWaitFor([&] { return wizard->CurrentPage() == TDialogSearch::PageDone; }, 30000));
    const SearchCriteria used = wizard->Criteria();
    EXPECT_EQ(used.Limit, 500);
    EXPECT_FALSE(used.Accumulate);
    EXPECT_TRUE(used.ScanSubfolders);
    // The folders Docs and Many are hits as well, but the disc that the search started from is
    // not.
    EXPECT_EQ(SortedNames(SearchModel(m_window)), s_cat.allBelowDisc);
    // The records behind the list are counted too, so that none of the earlier hits is left there
    // unseen.
    EXPECT_EQ(SearchModel(m_window).Records().Count(), s_cat.allBelowDisc.size());
    // An express search writes no setting.
    EXPECT_EQ(SettingsStore(QStringLiteral("Search")).ReadString(QStringLiteral("IncludeMasks")),
              QStringLiteral("README"));
}

TEST_F(DialogSearchTest, AccumulateAppendsAndTheListIsSortedAtTheEnd)
{
    // The later names are searched first. Appending alone would leave file20.dat at the top, so
    // file10.dat in first place shows that the list was sorted after the second search.
    for (const char *include : {"file2*", "file1*"}) {
        const auto wizard = Wizard(s_cat.many);
        SearchCriteria criteria = wizard->Criteria();
        criteria.Include = QString::fromLatin1(include);
        criteria.Accumulate = true;
        wizard->SetCriteria(criteria);
        ASSERT_TRUE(RunToEnd(*wizard));
    }
    const QStringList names = RowNames(SearchModel(m_window));
    // Each mask matches ten files, and the first ten hits must survive the second search.
    ASSERT_EQ(names.size(), 20);
    EXPECT_EQ(names.first(), QStringLiteral("file10.dat"));
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

TEST_F(DialogSearchTest, TheDonePageCountsTheHitsAndSaysWhenTheFilesLimitCutTheList)
{
    const auto doneText = [](TDialogSearch &wizard) {
        return wizard.findChild<QLabel *>(QStringLiteral("lblDoneCounts"))->text();
    };
    // Many holds 30 files. A limit of 500 lets them all through, and a limit of 10 stops after ten
    // and adds the notice. Getting 10 rows and not 40 also shows that the second search cleared
    // the first one's hits.
    struct Case {
        int limit;
        int hits;
        bool cut;
    };
    for (const Case &c : {Case{500, 30, false}, Case{10, 10, true}}) {
        const auto wizard = Wizard(s_cat.many);
        SearchCriteria criteria = wizard->Criteria();
        criteria.Limit = c.limit;
        wizard->SetCriteria(criteria);
        EXPECT_TRUE(RunToEnd(*wizard)) << c.limit;
        EXPECT_EQ(SearchModel(m_window).rowCount(), c.hits);
        const QString counts = doneText(*wizard);
        // The count comes first in the label, so the limit notice can only follow it.
        EXPECT_TRUE(counts.startsWith(Text("msgSearchFound").arg(c.hits))) << counts.toStdString();
        EXPECT_EQ(counts.contains(Text("msgSearchLimitReached").arg(c.limit)), c.cut) << counts.toStdString();
    }
}

// Criteria on the Advanced page would otherwise be out of sight on the first page and narrow a
// search unnoticed; the summary label and the reset button are there for that.
TEST_F(DialogSearchTest, TheFirstPageNamesEveryCriterionSetAndResetClearsThemButTheNames)
{
    const auto wizard = Wizard(s_cat.disc);
    const QLabel &summary = *wizard->findChild<QLabel *>(QStringLiteral("lblCriteriaSummary"));
    QPushButton &reset = Button(*wizard, "btnResetFilters");
    EXPECT_EQ(summary.text(), Text("msgSearchSetNone"));
    EXPECT_FALSE(reset.isEnabled());

    // As left by an earlier search: a size bound and content on the Advanced page.
    SearchCriteria criteria = wizard->Criteria();
    criteria.Include = QStringLiteral("abc");
    criteria.FileSize = 1;
    criteria.SizeFrom = 2;
    criteria.SizeUpto = 7;
    criteria.Content = QStringLiteral("needle");
    criteria.MatchCase = true;
    criteria.Limit = 20;
    wizard->SetCriteria(criteria);
    // An ASSERT, because a click on a disabled button does nothing and the checks after it would
    // fail for the wrong reason.
    ASSERT_TRUE(reset.isEnabled());
    // Each part is looked for by itself, so their order and the text between them are left open.
    for (const QString &part : {Text("msgSearchSetSize").arg(2).arg(7), Text("msgSearchSetContent").arg(QStringLiteral("needle")),
                                Text("msgSearchSetMatchCase"), Text("msgSearchSetLimit").arg(20)})
        EXPECT_TRUE(summary.text().contains(part)) << summary.text().toStdString() << " / " << part.toStdString();

    reset.click();
    const SearchCriteria after = wizard->Criteria();
    // The name mask is what the user typed on this page and is kept, while the rest goes back to
    // the defaults.
    EXPECT_EQ(after.Include, QStringLiteral("abc"));
    EXPECT_EQ(after.FileSize, 0);
    EXPECT_TRUE(after.Content.isEmpty());
    EXPECT_FALSE(after.MatchCase);
    EXPECT_EQ(after.Limit, 500);
    EXPECT_EQ(summary.text(), Text("msgSearchSetNone"));
    EXPECT_FALSE(reset.isEnabled());
    // The search then finds by the name alone.
    ASSERT_TRUE(RunToEnd(*wizard));
    // No entry has a comment with "needle", so a content criterion that was still active would
    // leave the list empty.
    EXPECT_EQ(SortedNames(SearchModel(m_window)), (QStringList{QStringLiteral("abcdef.txt")}));
}

TEST_F(DialogSearchTest, AClickOutsideTheExpressPopupClosesItWithoutSearching)
{
    SelectFolder(s_cat.disc);
    m_window.Action(QStringLiteral("actFolderSearchExpress"))->trigger();
    const TDialogSearchExpress *popup = m_window.findChild<TDialogSearchExpress *>();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->size(), QSize(TDialogSearchExpress::kWidth, TDialogSearchExpress::kHeight));
    // Through the window system, as a user's click comes.
    const QPoint inFiles = FilesView(m_window).mapTo(&m_window, QPoint(5, 5));
    // The click goes to the window and not to the files list, so that Qt itself passes it through
    // its popup handling. Sent to the list directly it would go around the open popup.
    QTest::mouseClick(m_window.windowHandle(), Qt::LeftButton, {}, inFiles);
    // Closed and freed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_window.findChild<TDialogSearchExpress *>() == nullptr; }, 30000));
    // Gives a wizard that was queued by mistake the chance to appear before the next line says
    // that there is none.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr); // no wizard
    EXPECT_EQ(SearchModel(m_window).rowCount(), 0);
}

TEST_F(DialogSearchTest, ExpressStartRunsTheWizardAtOnceWithThePopupsFields)
{
    SelectFolder(s_cat.docs);
    m_window.Action(QStringLiteral("actFolderSearchExpress"))->trigger();
    TDialogSearchExpress *popup = m_window.findChild<TDialogSearchExpress *>();
    ASSERT_NE(popup, nullptr);
    // Escape closes it; a second one is made for the search.
    QTest::keyClick(popup, Qt::Key_Escape);
    // The popup is freed some time after it closes. Without this wait the search for the second
    // popup could return the first one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_window.findChild<TDialogSearchExpress *>() == nullptr; }, 30000));

    m_window.Action(QStringLiteral("actFolderSearchExpress"))->trigger();
    popup = m_window.findChild<TDialogSearchExpress *>();
    ASSERT_NE(popup, nullptr);
    // With a wildcard in front both abcdef.txt and xabc.txt match, unlike plain "abc" in the
    // wizard tests.
    popup->findChild<QLineEdit *>(QStringLiteral("dxedtInclude"))->setText(QStringLiteral("*abc*"));
    bool done = false;
    // Set up before the click on Start. The body waits for the end of the search and closes the
    // wizard, which would otherwise stay open.
    OnWizard([&](TDialogSearch &wizard) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return wizard.CurrentPage() == TDialogSearch::PageDone; }, 30000));
        EXPECT_EQ(wizard.Criteria().Include, QStringLiteral("*abc*"));
        done = true;
        Button(wizard, "btnOK").click();
    });
    Button(*popup, "btnStart").click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
    QStringList expected{QStringLiteral("abcdef.txt"), QStringLiteral("xabc.txt")};
    EXPECT_EQ(SortedNames(SearchModel(m_window)), expected);
    // Express criteria are used once and not remembered, here from the popup as well.
    EXPECT_TRUE(SettingsStore(QStringLiteral("Search")).ValueNames().isEmpty());
}

// The search starts at the disc, so the hit's folder Docs is not the one at hand and the window
// has to move to it.
TEST_F(DialogSearchTest, EnterOnAHitOpensItsFolderAndSelectsItsRow)
{
    {
        const auto wizard = Wizard(s_cat.disc);
        SearchCriteria criteria = wizard->Criteria();
        criteria.Include = QStringLiteral("abcdef");
        wizard->SetCriteria(criteria);
        ASSERT_TRUE(RunToEnd(*wizard));
    }
    ASSERT_EQ(SearchModel(m_window).rowCount(), 1);
    // The key is meant for the current row of the Search list, so both focus and row are set
    // first.
    SearchView(m_window).setFocus();
    SearchView(m_window).setCurrentIndex(SearchModel(m_window).index(0, 0));
    QTest::keyClick(&SearchView(m_window), Qt::Key_Return);
    // The folder and its files are read after the key press, so both selections are compared only
    // once the window has settled.
    ASSERT_TRUE(Settle(m_window));
    const QModelIndex folder = FolderView(m_window).currentIndex();
    EXPECT_EQ(folder.data(FolderTreeModel::IdRole).toInt(), s_cat.docs);
    EXPECT_EQ(FilesModel(m_window).data(FilesView(m_window).currentIndex(), EntryListModel::EntryIdRole).toInt(),
              s_cat.report);
}

// Stands outside the fixture because it needs a catalogue of its own, large enough that the search
// is still running when it is cancelled: 200 folders with 999 files each, 200000 entries. It
// therefore clears the settings itself.
TEST(DialogSearchCancel, CancelDuringTheSearchOfALargeCatalogueStopsItsWalk)
{
    SettingsStore(QStringLiteral("Search")).RemoveKey();
    const QString fileName = TestSupport::NewFolder(QStringLiteral("large")) + QStringLiteral("/Large.qrb");
    constexpr int kFolders = 200;
    constexpr int kFilesPerFolder = 999;
    {
        CatalogueWriter writer(fileName);
        for (int folder = 0; folder < kFolders; ++folder) {
            const std::int32_t id = writer.Add(0, QStringLiteral("Folder%1").arg(folder), faDirectory);
            for (int file = 0; file < kFilesPerFolder; ++file)
                writer.Add(id, QStringLiteral("file%1.txt").arg(file), faNormal, QStringLiteral("hay"));
        }
    }
    TDialogMain window;
    ShowActive(window);
    ASSERT_EQ(OpenAndSettle(window, fileName), TDialogMain::OpenResult::Opened);

    // Once at once (inside the engine's first reads), once while it walks.
    for (const int afterMs : {0, 500}) {
        TDialogSearch wizard(window.Catalogue(), 0, QString(), nullptr, SearchModel(window), &window);
        wizard.show();
        SearchCriteria criteria = wizard.Criteria();
        // The comments say "hay", so nothing matches and the Files limit cannot end the search
        // before the cancel does.
        criteria.Content = QStringLiteral("needle"); // every entry's comment is read
        wizard.SetCriteria(criteria);
        while (wizard.CurrentPage() < TDialogSearch::PageScanning)
            wizard.findChild<QPushButton *>(QStringLiteral("btnNext"))->click();
        wizard.findChild<QPushButton *>(QStringLiteral("btnNext"))->click();
        ASSERT_TRUE(wizard.IsRunning());
        QTest::qWait(afterMs);
        // Checked again after the wait; a search that had already ended would make the cancel
        // prove nothing.
        ASSERT_TRUE(wizard.IsRunning()) << "the search ended before the cancel";
        bool answered = false;
        const QObject scope; // the call goes with the locals it uses
        // Cancel asks for confirmation in a modal box, so the answer has to be queued before the
        // click. It runs in the box's own event loop, and only then does click() return.
        QTimer::singleShot(0, &scope, [&answered] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                answered = true;
                box->button(QMessageBox::Yes)->click();
            }
        });
        wizard.findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
        ASSERT_TRUE(answered);
        // Saying Yes only asks the search to stop, so its end is waited for before the count is
        // read.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !wizard.IsRunning(); }, 30000));
        // The walk stopped where it was, before it had read every entry.
        const int scanned = wizard.findChild<QLineEdit *>(QStringLiteral("dxedtScanned"))->text().toInt();
        // The full walk would count 200 * (999 + 1) = 200000 entries.
        EXPECT_LT(scanned, kFolders * (kFilesPerFolder + 1)) << "after " << afterMs << " ms";
        // A cancelled search closes the wizard as rejected and does not go on to the Done page.
        EXPECT_FALSE(wizard.isVisible());
        EXPECT_EQ(wizard.result(), QDialog::Rejected);
    }
}

} // namespace

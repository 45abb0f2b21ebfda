// The library search from the main window: the wizard's "Look in", hits of several
// real catalogues in the Search list, and a hit of another catalogue opened.

#include "browser/BrowserWindow.h"
#include "catalogue/QORBDatabase.h"
#include "search/CatalogueLibrary.h"
#include "search/gui/DialogLibrary.h"
#include "search/gui/DialogSearch.h"
#include "shell/SettingsStore.h"
#include "shell/gui/FormHelpers.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace quorbis;

namespace {

// Names one made catalogue and the IDs of its entries. The IDs hold only inside that catalogue:
// the same number stands for another entry in the next one, so a test must pair an ID with its
// fileName.
struct MadeCatalogue {
    QString fileName;
    std::int32_t disc = 0;
    std::int32_t docs = 0;   // the folder holding report.txt
    std::int32_t report = 0; // report.txt
};

// Disc\[padding folders]\Docs\report.txt with a file of its own beside it; padding
// gives each catalogue other entry IDs for the same names.
MadeCatalogue MakeCatalogue(const QString &fileName, int padding)
{
    MadeCatalogue made{fileName};
    EXPECT_TRUE(TQORBDatabase::CreateDatabase(fileName));
    TQORBDatabase db;
    EXPECT_TRUE(db.Open(fileName));
    // CreateEntry gives the ID under the parent, and the record filled in afterwards is stored by
    // WriteEntry. A parent has to be added before its children, because they are attached by the
    // ID returned here.
    const auto add = [&db](std::int32_t parent, const QString &name, std::uint32_t attributes) {
        FilePtr file = TQORBFile::Acquire(db.CreateEntry(parent));
        file->Name = name;
        file->Attributes = attributes;
        file->FileSize = 10;
        db.WriteEntry(*file);
        return file->ID;
    };
    // The order of creation decides the IDs. Counting up from 1, padding 0 gives Disc 1, Docs 2
    // and report.txt 3, while padding 4 puts four folders at 2 to 5 and so moves Docs to 6 and
    // report.txt to 7.
    made.disc = add(0, QStringLiteral("Disc"), faDirectory | faVolume);
    for (int i = 0; i < padding; ++i)
        add(made.disc, QStringLiteral("pad%1").arg(i), faDirectory);
    made.docs = add(made.disc, QStringLiteral("Docs"), faDirectory);
    made.report = add(made.docs, QStringLiteral("report.txt"), faArchive);
    // First.qrb gets First.only, Second.qrb gets Second.only. A search for report.txt that let
    // these through would show two rows for a catalogue instead of one.
    add(made.docs, QFileInfo(fileName).completeBaseName() + QStringLiteral(".only"), faArchive);
    // The catalogue has to be written and let go here, since a file still held by another database
    // object counts as in use for the search.
    db.Commit();
    db.Close();
    return made;
}

// The four catalogues are made once and shared by all tests of the suite, while the window is new
// for each test. A test that moves or holds a catalogue must put it back, or the tests after it
// see a different library.
class LibraryWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const QString top = TestSupport::NewFolder(QStringLiteral("library"));
        // Open.qrb lies beside the shelf folder and not in it. The library of SetUp, this file
        // plus the folder, therefore comes to four catalogues with none reached twice.
        s_open = MakeCatalogue(top + QStringLiteral("/Open.qrb"), 4);
        QDir(top).mkpath(QStringLiteral("shelf"));
        s_first = MakeCatalogue(top + QStringLiteral("/shelf/First.qrb"), 0);
        s_second = MakeCatalogue(top + QStringLiteral("/shelf/Second.qrb"), 7);
        s_held = MakeCatalogue(top + QStringLiteral("/shelf/Held.qrb"), 1);
        s_shelf = top + QStringLiteral("/shelf");
    }

    void SetUp() override
    {
        // A look-in choice remembered from an earlier test would preset the wizard, and
        // SearchLibrary expects it to start on the folder choice.
        SettingsStore(QStringLiteral("Search")).RemoveKey();
        CatalogueLibrary::SetItems({s_open.fileName, s_shelf});
        ShowActive(m_window);
        ASSERT_EQ(OpenAndSettle(m_window, s_open.fileName), TDialogMain::OpenResult::Opened);
    }

    // Runs a library search for report.txt to its Done page; the page's counts.
    QString SearchLibrary()
    {
        // The wizard lives only for this call, but it fills the window's own search model, so the
        // hits are still in the list after it has gone.
        TDialogSearch wizard(m_window.Catalogue(), 0, QString(), nullptr, SearchModel(m_window), &m_window);
        wizard.show();
        auto &library = FindChild<QRadioButton>(wizard, "rbLookInLibrary");
        EXPECT_TRUE(library.isEnabled());
        EXPECT_TRUE(FindChild<QRadioButton>(wizard, "rbLookInFolder").isChecked());
        library.setChecked(true);
        EXPECT_FALSE(FindChild<QWidget>(wizard, "dxedtFolder").isEnabled()); // no say in a library search
        // The criteria are read back after the library was chosen and only Include is changed, so
        // whatever else the pages hold is handed back as it was.
        SearchCriteria criteria = wizard.Criteria();
        criteria.Include = QStringLiteral("report.txt");
        wizard.SetCriteria(criteria);
        // The loop only brings the wizard to the scanning page; one more click follows there. The
        // wait is for the run to end, and since a wizard that runs nothing would pass it too, the
        // page check after it shows that the search was really completed.
        while (wizard.CurrentPage() < TDialogSearch::PageScanning)
            FindChild<QPushButton>(wizard, "btnNext").click();
        FindChild<QPushButton>(wizard, "btnNext").click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !wizard.IsRunning(); }, 60000));
        EXPECT_EQ(wizard.CurrentPage(), TDialogSearch::PageDone);
        return FindChild<QLabel>(wizard, "lblDoneCounts").text();
    }

    // The Catalogue cell of each row, with its Folder and Name.
    QStringList HitRows() const
    {
        // Columns are found through SectionOf, so the rows read the same wherever the columns
        // stand. The folder text ends in a backslash, which is why the name follows it directly,
        // and sorting makes the result independent of the order of the hits.
        const SearchHitsModel &model = SearchModel(m_window);
        const int catalogue = model.SectionOf(EntryListModel::ColCatalogue);
        const int folder = model.SectionOf(EntryListModel::ColFolder);
        QStringList rows;
        for (int row = 0; row < model.rowCount(); ++row)
            rows << model.index(row, catalogue).data().toString() + QLatin1Char('|')
                        + model.index(row, folder).data().toString() + model.index(row, 0).data().toString();
        rows.sort();
        return rows;
    }

    // Gives the first row of that catalogue, or -1 when it has none, so callers check for 0 or
    // more before they use it. With one report.txt per catalogue the name is enough to pick the
    // row.
    int RowOf(const QString &catalogueName) const
    {
        const SearchHitsModel &model = SearchModel(m_window);
        const int catalogue = model.SectionOf(EntryListModel::ColCatalogue);
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.index(row, catalogue).data().toString() == catalogueName)
                return row;
        return -1;
    }

    static inline MadeCatalogue s_open, s_first, s_second, s_held;
    static inline QString s_shelf;
    TDialogMain m_window;
};

TEST_F(LibraryWindowTest, LookInLibraryFindsHitsInEveryCatalogueAndNamesTheOnesSkipped)
{
    // Another holder makes one catalogue of the shelf in use.
    TQORBDatabase holder;
    // The holder must stay open until the search has ended. SearchLibrary returns only after the
    // run, so closing it right afterwards is early enough for the later tests and late enough for
    // this one.
    ASSERT_TRUE(holder.Open(s_held.fileName));
    const QString counts = SearchLibrary();
    holder.Close();

    // The window's own catalogue is searched through its attachment, the others opened.
    EXPECT_EQ(HitRows(), (QStringList{QStringLiteral("First.qrb|Disc\\Docs\\report.txt"),
                                      QStringLiteral("Open.qrb|Disc\\Docs\\report.txt"),
                                      QStringLiteral("Second.qrb|Disc\\Docs\\report.txt")}));
    EXPECT_FALSE(SearchView(m_window).isColumnHidden(SearchModel(m_window).SectionOf(EntryListModel::ColCatalogue)));
    // Three hits, one from each catalogue that could be opened; then three catalogues searched out
    // of four, with Held.qrb the one left out and named with its reason.
    EXPECT_TRUE(counts.contains(Text("msgSearchFound").arg(3))) << counts.toStdString();
    EXPECT_TRUE(counts.contains(Text("msgLibrarySearched").arg(3).arg(4))) << counts.toStdString();
    EXPECT_TRUE(counts.contains(QDir::toNativeSeparators(s_held.fileName) + QStringLiteral(" (in use)")))
        << counts.toStdString();
    EXPECT_TRUE(m_window.IsDatabaseOpen()); // the window's catalogue stayed as it was
}

TEST_F(LibraryWindowTest, EnterOnAHitOfAnotherCatalogueOpensItAndGoesToTheHit)
{
    SearchLibrary();
    ASSERT_EQ(SearchModel(m_window).rowCount(), 4); // Held.qrb too: nobody holds it here
    // Cases in turn: another catalogue is opened, the open one only navigated.
    const struct {
        // Starting from Open.qrb, the first case switches to Second.qrb, the second finds it
        // already open, and the third switches back. The padding of 7 and 4 gives the two
        // catalogues different IDs for Docs and report.txt, so going to the right names by the
        // wrong catalogue's IDs would not pass.
        const char *catalogue;
        const MadeCatalogue *made;
    } cases[] = {{"Second.qrb", &s_second}, {"Second.qrb", &s_second}, {"Open.qrb", &s_open}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.catalogue);
        const int row = RowOf(QString::fromLatin1(c.catalogue));
        ASSERT_GE(row, 0);
        SearchView(m_window).setFocus();
        SearchView(m_window).setCurrentIndex(SearchModel(m_window).index(row, 0));
        QTest::keyClick(&SearchView(m_window), Qt::Key_Return);
        // Opening and moving to the hit finish some time after the key press. All conditions are
        // tested together, because the file name alone could already be right while the folder and
        // file views still stand elsewhere.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return m_window.Catalogue().Pending() == 0 && m_window.IsDatabaseOpen()
                    && m_window.Catalogue().FileName() == c.made->fileName
                    && FolderView(m_window).currentIndex().data(FolderTreeModel::IdRole).toInt() == c.made->docs
                    && FilesView(m_window).currentIndex().data(EntryListModel::EntryIdRole).toInt() == c.made->report;
            },
            60000));
        // The library's hits stay in the list across the open.
        EXPECT_EQ(SearchModel(m_window).rowCount(), 4);
    }
}

TEST_F(LibraryWindowTest, AHitOfACatalogueGoneSinceIsRefusedAndTheOpenOneStays)
{
    SearchLibrary();
    const int row = RowOf(QStringLiteral("Held.qrb"));
    ASSERT_GE(row, 0);
    // The file is moved away only after the search, so the list still holds a hit whose catalogue
    // can no longer be opened.
    const QString aside = s_held.fileName + QStringLiteral(".aside");
    ASSERT_TRUE(QFile::rename(s_held.fileName, aside));
    SearchView(m_window).setFocus();
    SearchView(m_window).setCurrentIndex(SearchModel(m_window).index(row, 0));
    QStringList texts;
    // The answer has to be prepared before the key is pressed, because a modal box may run its own
    // event loop inside keyClick and would then wait there for a button.
    const TestPoll answered = AnswerMessageBoxes({QMessageBox::Ok}, &texts);
    QTest::keyClick(&SearchView(m_window), Qt::Key_Return);
    const bool boxShown = answered.Wait();
    // The name is restored before the outcome is asserted. A failed assertion leaves the test at
    // once, and the shared Held.qrb would then be missing for the tests after it.
    ASSERT_TRUE(QFile::rename(aside, s_held.fileName));
    ASSERT_TRUE(boxShown);
    ASSERT_TRUE(Settle(m_window));
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.first().contains(QStringLiteral("Held.qrb"))) << texts.first().toStdString();
    EXPECT_EQ(m_window.Catalogue().FileName(), s_open.fileName);
    EXPECT_TRUE(m_window.IsDatabaseOpen());
}

TEST_F(LibraryWindowTest, AHitOfAnotherCatalogueIsNoEntryOfTheOpenOne)
{
    SearchLibrary();
    // First.qrb's report.txt has an ID the open catalogue gives to one of its folders:
    // Delete on it must leave the open catalogue alone.
    ASSERT_LT(s_first.report, s_open.docs);
    const int row = RowOf(QStringLiteral("First.qrb"));
    ASSERT_GE(row, 0);
    SearchView(m_window).setFocus();
    SearchView(m_window).setCurrentIndex(SearchModel(m_window).index(row, 0));
    QStringList texts;
    // Yes stands ready so that a question about deleting would be agreed to. A Delete that took
    // the hit for an entry of Open.qrb would then go through and show both in the texts and in the
    // children counted below.
    const TestPoll answered = AnswerMessageBoxes({QMessageBox::Yes}, &texts);
    QTest::keyClick(&SearchView(m_window), Qt::Key_Delete);
    ASSERT_TRUE(Settle(m_window));
    EXPECT_TRUE(texts.isEmpty()) << texts.join(QLatin1Char('\n')).toStdString();
    // The window must let go of Open.qrb before the test can open the file itself and read what is
    // really stored.
    m_window.CloseDatabase();
    ASSERT_TRUE(Settle(m_window));
    TQORBDatabase open;
    ASSERT_TRUE(open.Open(s_open.fileName));
    TQORBFileList children;
    open.ReadChildren(s_open.disc, children);
    EXPECT_EQ(children.Count(), 5); // four padding folders and Docs
    // The list keeps the library's hits with the catalogue closed.
    EXPECT_EQ(SearchModel(m_window).rowCount(), 4);
}

} // namespace

namespace {

// Turns the separators shown on screen back into slashes, so the texts compare with the paths the
// test built on every platform.
QStringList ListTexts(const QListWidget &list)
{
    QStringList texts;
    for (int row = 0; row < list.count(); ++row)
        texts << QDir::fromNativeSeparators(list.item(row)->text());
    return texts;
}

TEST(DialogLibraryTest, AddsRemovesAndStoresOnlyOnOK)
{
    const QString top = TestSupport::NewFolder(QStringLiteral("library-dialog"));
    const QString kept = MakeCatalogue(top + QStringLiteral("/Kept.qrb"), 0).fileName;
    const QString recent = MakeCatalogue(top + QStringLiteral("/Recent.qrb"), 0).fileName;
    const QString extra = MakeCatalogue(top + QStringLiteral("/Extra.qrb"), 0).fileName;
    CatalogueLibrary::SetItems({kept, top});
    // A server address in the Recent list is no file to offer.
    const QStringList recents{recent, QStringLiteral("server:/catalogues/x.qrb"), kept};

    // Cancel comes first because it must leave the stored library alone: the OK pass then starts
    // from the same two items, which the first check on the list confirms.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        DialogLibrary dialog(recents);
        dialog.show();
        auto &list = FindChild<QListWidget>(dialog, "lbLibraryItems");
        EXPECT_EQ(ListTexts(list), (QStringList{kept, top}));
        // The same file through another spelling is listed once.
        EXPECT_TRUE(dialog.AddItem(extra));
        // Extra.qrb also lies in the listed folder, yet it was accepted as an item of its own.
        // Only a path that leads to an item already in the list is turned down, here with a "/./"
        // in it.
        EXPECT_FALSE(dialog.AddItem(top + QStringLiteral("/./Extra.qrb")));
        // A path that is neither file nor folder: a message, nothing added.
        QStringList texts;
        const TestPoll answered = AnswerMessageBoxes({QMessageBox::Ok}, &texts);
        EXPECT_FALSE(dialog.AddItem(top + QStringLiteral("/gone.qrb")));
        EXPECT_TRUE(answered.Wait());
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts.first().contains(QStringLiteral("gone.qrb")));

        auto &menu = FindChild<QMenu>(dialog, "mnuLibraryRecent");
        QStringList offered;
        for (const QAction *item : menu.actions())
            offered << QDir::fromNativeSeparators(item->text());
        // The server address is dropped and the order kept. Kept.qrb is offered although the list
        // already has it.
        EXPECT_EQ(offered, (QStringList{recent, kept}));
        menu.actions().first()->trigger();

        // The rows are now Kept, the folder, Extra and Recent. Clearing first makes sure that only
        // row 1 is removed, whatever the additions left selected.
        list.clearSelection();
        list.item(1)->setSelected(true); // the folder
        FindChild<QPushButton>(dialog, "btnLibraryRemove").click();
        const QStringList shown{kept, extra, recent};
        EXPECT_EQ(ListTexts(list), shown);
        EXPECT_EQ(dialog.Items(), shown);

        FindChild<QPushButton>(dialog, ok ? "btnOK" : "btnCancel").click();
        EXPECT_EQ(CatalogueLibrary::Items(), ok ? shown : (QStringList{kept, top}));
    }
}

TEST(DialogLibraryTest, TheWizardOffersTheLibraryOnlyWhenItListsSomething)
{
    const QString fileName =
        MakeCatalogue(TestSupport::NewFolder(QStringLiteral("offer")) + QStringLiteral("/Only.qrb"), 0).fileName;
    TDialogMain window;
    ShowActive(window);
    ASSERT_EQ(OpenAndSettle(window, fileName), TDialogMain::OpenResult::Opened);
    const struct {
        QStringList items;
        bool offered;
    } cases[] = {{{}, false}, {{fileName}, true}};
    // The wizard is built anew after the items are set, so its button shows the library of that
    // pass. Even when the library is offered, the folder stays the preset choice.
    for (const auto &c : cases) {
        SettingsStore(QStringLiteral("Search")).RemoveKey(); // no remembered choice
        CatalogueLibrary::SetItems(c.items);
        TDialogSearch wizard(window.Catalogue(), 0, QString(), nullptr, SearchModel(window), &window);
        EXPECT_EQ(FindChild<QRadioButton>(wizard, "rbLookInLibrary").isEnabled(), c.offered);
        EXPECT_TRUE(FindChild<QRadioButton>(wizard, "rbLookInFolder").isChecked());
    }
}

} // namespace

// The main window over a real catalogue: tree, Files rows, notes, keys, jumps.

#include "BrowserCatalogue.h"
#include "BrowserWindow.h"
#include "browser/EntryIcons.h"
#include "catalogue/QORBDatabase.h"
#include "shell/Languager.h"
#include "shell/SettingsStore.h"
#include "shell/ShrUtils.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QMimeDatabase>
#include <QLabel>
#include <QStatusBar>
#include <QTabBar>
#include <gtest/gtest.h>

using namespace quorbis;

namespace {

// Every test starts from the default column layouts and sort orders.
struct DefaultLayouts {
    // Removes what earlier windows stored for the four lists. A sort order or column layout left
    // by one test would otherwise change the rows that the next one expects.
    DefaultLayouts()
    {
        for (const char *key : {"Lists\\Folders", "Lists\\Properties", "Lists\\Files", "Lists\\Search"})
            SettingsStore(QString::fromLatin1(key)).RemoveKey();
    }
};

class DialogMainTest : public ::testing::Test {
protected:
    // One catalogue serves the whole suite, so a test may browse it but not change it. A test that
    // needs other contents makes its own file.
    static void SetUpTestSuite() { s_catalogue = MakeBrowserCatalogue(QStringLiteral("browse")); }

    void SetUp() override
    {
        ShowActive(m_window);
        ASSERT_EQ(OpenAndSettle(m_window, s_catalogue.fileName), TDialogMain::OpenResult::Opened);
    }

    // Hides the free function of the same name, hence the leading colons. A failed assertion here
    // leaves this helper but not the calling test, which goes on with its next line.
    void Settle() { ASSERT_TRUE(::Settle(m_window)); }

    QStandardItem *Root() { return FolderModel(m_window).item(0); }
    // Compares captions exactly, so "same" and "Same" are different nodes. If none matches, the
    // failure is recorded and the parent returned, which gives callers an item they can still
    // dereference.
    QStandardItem *Node(QStandardItem *parent, const QString &caption)
    {
        for (int row = 0; row < parent->rowCount(); ++row)
            if (parent->child(row)->text() == caption)
                return parent->child(row);
        ADD_FAILURE() << "no node " << caption.toStdString();
        return parent;
    }
    QStandardItem *FocusedNode()
    {
        return FolderModel(m_window).itemFromIndex(FolderView(m_window).currentIndex());
    }
    std::int32_t Id(const char *key) const { return s_catalogue.Id(QString::fromUtf8(key)); }
    std::int32_t IdOf(const QStandardItem *node) const
    {
        return node->data(FolderTreeModel::IdRole).toInt();
    }
    std::int32_t CurrentFileId()
    {
        return FilesModel(m_window).data(FilesView(m_window).currentIndex(), EntryListModel::EntryIdRole).toInt();
    }
    // The focus is set first because the notes panel follows the focused view. Settling afterwards
    // lets the folder finish loading, so the Files rows read next belong to this node.
    void SelectFolder(QStandardItem *node)
    {
        FolderView(m_window).setFocus();
        FolderView(m_window).setCurrentIndex(node->index());
        Settle();
    }
    // Finds the row by entry ID, which holds in any sort order and tells equal names apart. The
    // entry must belong to the folder now shown in the Files list.
    void FocusFileRow(std::int32_t id)
    {
        FilesView(m_window).setFocus();
        FilesView(m_window).setCurrentIndex(FilesModel(m_window).index(FilesModel(m_window).RowOfEntry(id), 0));
        Settle();
    }
    // The key is sent to the given view itself and does not move the focus. Tests in which the
    // focus matters set it beforehand.
    void Key(QWidget &view, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(&view, key, modifiers);
        Settle();
    }

    static BrowserCatalogue s_catalogue;
    // Must stay above m_window: members are constructed in the order of their declaration, and the
    // stored layouts have to be gone before the window is built.
    DefaultLayouts m_defaults;
    TDialogMain m_window;
};

BrowserCatalogue DialogMainTest::s_catalogue;

TEST_F(DialogMainTest, OpenAndCloseSetCaptionAndPanels)
{
    EXPECT_EQ(m_window.windowTitle(), QStringLiteral("Music - Talvern Quorbis"));
    EXPECT_EQ(Root()->text(), QStringLiteral("Music"));
    EXPECT_EQ(StatusPath(m_window), QStringLiteral("\\"));
    EXPECT_EQ(FilesModel(m_window).rowCount(), 6);

    m_window.CloseDatabase();
    Settle();
    EXPECT_EQ(m_window.windowTitle(), QStringLiteral("Talvern Quorbis"));
    EXPECT_EQ(FolderModel(m_window).rowCount(), 0);
    EXPECT_EQ(FilesModel(m_window).rowCount(), 0);
    EXPECT_EQ(ImageItems(m_window).rowCount(), 0);
    // The records behind the rows are checked apart from the rows, since an emptied view alone
    // would not show that they were released.
    EXPECT_EQ(FilesModel(m_window).Records().Count(), 0);
    EXPECT_TRUE(StatusPath(m_window).isEmpty());
    EXPECT_FALSE(m_window.IsDatabaseOpen());
    EXPECT_FALSE(ContentTabFull(*FilesTabs(m_window).widget(1)));
    // Closing leaves the path at the head of the recent list, from where the start hint can offer
    // it again.
    EXPECT_EQ(m_window.Recents().value(0), s_catalogue.fileName);
}

TEST_F(DialogMainTest, TreeKindsOrderAndExpandButtons)
{
    // Folders by caption (equal captions by ID, in both directions), then the
    // volume root, then the archive with children; a plain file is no node.
    const QStringList ascending{QStringLiteral("Music"), QStringLiteral("same"), QStringLiteral("Same"),
                                QStringLiteral("Disc"), QStringLiteral("pack.zip")};
    EXPECT_EQ(ChildCaptions(Root()), ascending);
    // The two captions differ in case alone and count as equal, so the lower ID decides: "same"
    // comes before "Same".
    EXPECT_LT(IdOf(Root()->child(1)), IdOf(Root()->child(2)));
    struct Case { const char *caption; NodeKind kind; bool expandButton; };
    // The last field is whether the view offers an expand button. It is answered from hasChildren,
    // before the node has been opened. An archive can be a node and still have no button, as
    // pack.zip shows.
    const Case cases[] = {{"Music", NodeKind::Folder, true}, {"same", NodeKind::Folder, false},
                          {"Disc", NodeKind::Volume, true}, {"pack.zip", NodeKind::Archive, false}};
    for (const Case &c : cases) {
        const QStandardItem *node = Node(Root(), QString::fromUtf8(c.caption));
        EXPECT_EQ(FolderTreeModel::KindOf(*node), c.kind) << c.caption;
        EXPECT_EQ(FolderModel(m_window).hasChildren(node->index()), c.expandButton) << c.caption;
    }

    FolderView(m_window).header()->setSortIndicator(0, Qt::DescendingOrder);
    const QStringList descending{QStringLiteral("same"), QStringLiteral("Same"), QStringLiteral("Music"),
                                 QStringLiteral("Disc"), QStringLiteral("pack.zip")};
    // Music moves behind the two equal captions, which keep their ID order. Disc and pack.zip stay
    // last, because the kind is compared before the caption and does not turn round with the
    // arrow.
    EXPECT_EQ(ChildCaptions(Root()), descending);
    EXPECT_LT(IdOf(Root()->child(0)), IdOf(Root()->child(1)));
}

TEST_F(DialogMainTest, CollapseDropsChildrenAndExpandReloads)
{
    QStandardItem *disc = Node(Root(), QStringLiteral("Disc"));
    FolderView(m_window).expand(disc->index());
    Settle();
    ASSERT_EQ(ChildCaptions(disc), QStringList{QStringLiteral("Docs")});
    FolderView(m_window).collapse(disc->index());
    // Collapsing removes the child items at once, so a pointer to one of them must not be kept
    // across it. The collapsed node itself stays.
    EXPECT_EQ(disc->rowCount(), 0);
    // With no child rows left, the node must still claim to have children, or the view would drop
    // the button needed to open it again.
    EXPECT_TRUE(FolderModel(m_window).hasChildren(disc->index()));
    FolderView(m_window).expand(disc->index());
    // The second expand has to read the children anew, so it is settled like the first.
    Settle();
    EXPECT_EQ(ChildCaptions(disc), QStringList{QStringLiteral("Docs")});
}

TEST_F(DialogMainTest, FilesRowsKindFirstInBothDirections)
{
    PreviewTreeView &files = FilesView(m_window);
    EXPECT_EQ(RowNames(FilesModel(m_window)),
              (QStringList{QStringLiteral("Music"), QStringLiteral("same"), QStringLiteral("Same"), QStringLiteral("Disc"),
                           QStringLiteral("pack.zip"), QStringLiteral("top.txt")}));
    // Turns the names round inside each kind: folders stay ahead of Disc and Disc ahead of the
    // files, while top.txt now comes before pack.zip.
    files.sortByColumn(0, Qt::DescendingOrder);
    // Within a kind the ID tie-break turns round too.
    EXPECT_EQ(RowNames(FilesModel(m_window)),
              (QStringList{QStringLiteral("Same"), QStringLiteral("same"), QStringLiteral("Music"), QStringLiteral("Disc"),
                           QStringLiteral("top.txt"), QStringLiteral("pack.zip")}));
    const int size = FilesModel(m_window).SectionOf(EntryListModel::ColSize);
    files.sortByColumn(size, Qt::AscendingOrder);
    // Skips the three folders and the volume root in rows 0 to 3. Of the two files left, top.txt
    // is the smaller and comes first.
    EXPECT_EQ(RowNames(FilesModel(m_window)).mid(4), (QStringList{QStringLiteral("top.txt"), QStringLiteral("pack.zip")}));
}

TEST_F(DialogMainTest, FoldersShowWhatTheyHoldBelowThemAndSortBySizeByIt)
{
    const int size = FilesModel(m_window).SectionOf(EntryListModel::ColSize);
    // Looks the row up by name on every call, because the sizes arrive later and the caller polls
    // until they do. The lookup respects case, which keeps "same" and "Same" apart.
    const auto sizeOf = [&](const QString &name) {
        const QStringList names = RowNames(FilesModel(m_window));
        return FilesModel(m_window).index(static_cast<int>(names.indexOf(name)), size).data().toString();
    };
    // Read after the rows; the archive's member stays inside pack.zip's own size.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sizeOf(QStringLiteral("Music")) == FormatKB(6072); }, 30000))
        << sizeOf(QStringLiteral("Music")).toStdString();
    // These are checked without a wait of their own, once the total of Music has appeared.
    EXPECT_EQ(sizeOf(QStringLiteral("Disc")), FormatKB(10));
    EXPECT_EQ(sizeOf(QStringLiteral("same")), FormatKB(20));
    EXPECT_EQ(sizeOf(QStringLiteral("pack.zip")), FormatKB(5000));
    // Folders by their totals, then the volume root, then the files.
    FilesView(m_window).sortByColumn(size, Qt::AscendingOrder);
    // Disc holds 10 and Music 6072, yet Disc comes after it: size orders the rows within a kind
    // and never across kinds.
    EXPECT_EQ(RowNames(FilesModel(m_window)),
              (QStringList{QStringLiteral("Same"), QStringLiteral("same"), QStringLiteral("Music"), QStringLiteral("Disc"),
                           QStringLiteral("top.txt"), QStringLiteral("pack.zip")}));
}

TEST_F(DialogMainTest, FolderChangeFillsFilesImagesAndStatus)
{
    QStandardItem *music = Node(Root(), QStringLiteral("Music"));
    SelectFolder(music);
    EXPECT_EQ(StatusPath(m_window), QStringLiteral("Music\\"));
    const EntryListModel &model = FilesModel(m_window);
    // Equal names keep the lower ID first.
    EXPECT_EQ(RowNames(model), (QStringList{QStringLiteral("Sub"), QStringLiteral("a.txt"), QStringLiteral("a.txt"),
                                            QStringLiteral("b.txt"), QStringLiteral("cover.jpg")}));
    // Both rows named a.txt look alike, so the ID is what proves which of them comes first.
    EXPECT_EQ(model.data(model.index(1, 0), EntryListModel::EntryIdRole).toInt(), Id("Music/a.txt"));
    const auto cell = [&](int row, EntryListModel::Column column) {
        return model.index(row, model.SectionOf(column)).data().toString();
    };
    EXPECT_TRUE(cell(1, EntryListModel::ColAttributes).isEmpty()); // unreadable
    EXPECT_FALSE(cell(2, EntryListModel::ColAttributes).isEmpty());
    EXPECT_EQ(cell(2, EntryListModel::ColSize), QStringLiteral("2 KB"));
    EXPECT_EQ(cell(3, EntryListModel::ColAttach), QStringLiteral("TEXT"));
    EXPECT_EQ(cell(4, EntryListModel::ColAttach), QStringLiteral("IMAGE"));
    // The preview line keeps the properties in their stored order and form. The notes panel splits
    // and sorts the same text.
    EXPECT_EQ(model.index(3, 0).data(EntryListModel::PreviewRole).toString(),
              QStringLiteral("Year=1999; NoEquals; A=B=C; Title=A"));
    // After a folder has loaded, its first row becomes the current one.
    EXPECT_EQ(CurrentFileId(), Id("Music/Sub"));
    // The whole folder stays in memory, attachments included.
    EXPECT_EQ(FilesModel(m_window).Records().Items(model.data(model.index(4, 0), EntryListModel::RecordIndexRole).toInt()).AttachData,
              SmallJpeg(40, 30));

    // Of the five rows only cover.jpg has an image attachment; the text attachment of b.txt gives
    // no item here.
    ASSERT_EQ(ImageItems(m_window).rowCount(), 1);
    EXPECT_TRUE(ContentTabFull(*FilesTabs(m_window).widget(1)));
    EXPECT_EQ(ImageItems(m_window).index(0, 0).data(ImagesModel::PreviewImageRole).value<QImage>().size(), QSize(40, 30));

    SelectFolder(Node(Root(), QStringLiteral("Same")));
    // A folder without images must clear both the items and the mark on the tab, or those of Music
    // would stay behind.
    EXPECT_EQ(ImageItems(m_window).rowCount(), 0);
    EXPECT_FALSE(ContentTabFull(*FilesTabs(m_window).widget(1)));
}

TEST_F(DialogMainTest, ImagesDrawThePreviewCentredWithATip)
{
    SelectFolder(Node(Root(), QStringLiteral("Music")));
    // The Images tab is brought to the front first, so that its view is laid out and shown before
    // its cells are measured and grabbed.
    FilesTabs(m_window).setCurrentIndex(1);
    QListView &images = ImagesView(m_window);
    const QModelIndex item = ImageItems(m_window).index(0, 0);
    const QString tip = item.data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.startsWith(QStringLiteral("cover.jpg\r\nSize: 3 KB\r\nAttributes: "))) << tip.toStdString();

    // The viewport is grabbed and not the whole view, because visualRect answers in viewport
    // coordinates.
    const QImage picture = images.viewport()->grab().toImage();
    const QRect cell = images.visualRect(item);
    ASSERT_FALSE(cell.isEmpty());
    // The 40 x 30 preview sits in the middle of the 132 x 132 icon cell.
    const QRect icon(cell.left() + (cell.width() - 132) / 2, cell.top(), 132, 132);
    const QColor middle = picture.pixelColor(icon.center());
    // The tolerance of 12 allows for JPEG, which does not keep a colour exactly.
    EXPECT_NEAR(middle.red(), 200, 12);
    EXPECT_NEAR(middle.green(), 60, 12);
    // The preview is 40 wide and so reaches 20 pixels to each side of the centre. A point 30
    // pixels to the left lies outside it but still inside the icon cell, which reaches 66.
    EXPECT_NE(picture.pixelColor(icon.center() - QPoint(30, 0)), middle); // outside the preview
}

TEST_F(DialogMainTest, NotesPanelFollowsTheFocusedView)
{
    SelectFolder(Node(Root(), QStringLiteral("Music")));
    FocusFileRow(Id("Music/b.txt"));
    const QStandardItemModel &properties = PropertiesModel(m_window);
    QStringList lines;
    for (int row = 0; row < properties.rowCount(); ++row)
        lines << properties.item(row, 0)->text() + QLatin1Char('|') + properties.item(row, 1)->text();
    // Each part is split at its first equals sign, so A=B=C becomes the name A with the value B=C.
    // A part without the sign gets an empty name, and sorting by name puts it first.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("|NoEquals"), QStringLiteral("A|B=C"), QStringLiteral("Title|A"),
                                  QStringLiteral("Year|1999")}));
    EXPECT_EQ(CommentMemo(m_window).toPlainText(), QStringLiteral("liner note"));
    EXPECT_EQ(TextMemo(m_window).toPlainText(), QStringLiteral("hello")); // up to the zero byte
    // Properties, comment and text all have content for b.txt, so the three tabs must be marked as
    // full.
    for (int tab = 2; tab <= 4; ++tab)
        EXPECT_TRUE(ContentTabFull(*NotesTabs(m_window).widget(tab))) << tab;

    // The image item, selected in the Images view, feeds the panel when that view has the focus.
    FilesTabs(m_window).setCurrentIndex(1);
    ImagesView(m_window).setFocus();
    // The item is selected without a call to setCurrentIndex, so the panel has to be fed from the
    // selection in this view.
    ImagesView(m_window).selectionModel()->select(ImageItems(m_window).index(0, 0), QItemSelectionModel::ClearAndSelect);
    Settle();
    // The properties and the text of b.txt were showing until now. Empty panels prove that the
    // entry was changed and not merely kept.
    EXPECT_EQ(properties.rowCount(), 0);
    EXPECT_TRUE(TextMemo(m_window).toPlainText().isEmpty());
    EXPECT_FALSE(ContentTabFull(*NotesTabs(m_window).widget(4)));

    // The root node is entry 0, which is never read.
    SelectFolder(Root());
    EXPECT_EQ(properties.rowCount(), 0);
    EXPECT_TRUE(CommentMemo(m_window).toPlainText().isEmpty());
}

TEST_F(DialogMainTest, BackspaceEnterAndCtrlHome)
{
    QTreeView &tree = FolderView(m_window);
    SelectFolder(Root());
    Key(tree, Qt::Key_Backspace);
    // The root has no parent to go to, so the focus stays where it is.
    EXPECT_EQ(FocusedNode(), Root());

    // Enter on a file row does nothing; on a folder row the tree opens it.
    FocusFileRow(Id("top.txt"));
    Key(FilesView(m_window), Qt::Key_Return);
    EXPECT_EQ(FocusedNode(), Root());
    FocusFileRow(Id("Disc"));
    Key(FilesView(m_window), Qt::Key_Return);
    ASSERT_EQ(IdOf(FocusedNode()), Id("Disc"));
    EXPECT_EQ(StatusPath(m_window), QStringLiteral("Disc\\"));

    // Backspace on a top-level folder: the root, then the folder's row.
    tree.setFocus();
    Key(tree, Qt::Key_Backspace);
    EXPECT_EQ(FocusedNode(), Root());
    // Going up also puts the Files list on the folder just left, so Enter would lead straight back
    // into it.
    EXPECT_EQ(CurrentFileId(), Id("Disc"));

    // Ctrl+Home inside a volume goes to its root; on the root itself nothing happens.
    m_window.NavigateToEntry(Id("Disc/Docs"), true);
    Settle();
    ASSERT_EQ(IdOf(FocusedNode()), Id("Disc/Docs"));
    tree.setFocus();
    Key(tree, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(IdOf(FocusedNode()), Id("Disc"));
    Key(tree, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(IdOf(FocusedNode()), Id("Disc"));
    SelectFolder(Node(Root(), QStringLiteral("Music")));
    Key(tree, Qt::Key_Home, Qt::ControlModifier);
    // Music lies in no volume, so there is no volume root to jump to and the focus stays.
    EXPECT_EQ(IdOf(FocusedNode()), Id("Music"));
}

TEST_F(DialogMainTest, NavigateToEntryOpensTheTreeAndSelectsTheRow)
{
    NotesTabs(m_window).setCurrentIndex(0);
    // Starts on the Images tab, so that the check below shows the jump bringing the Files tab to
    // the front.
    FilesTabs(m_window).setCurrentIndex(1);
    m_window.NavigateToEntry(Id("Disc/Docs/x.txt"), false);
    Settle();
    EXPECT_EQ(IdOf(FocusedNode()), Id("Disc/Docs"));
    EXPECT_EQ(FilesTabs(m_window).currentIndex(), 0);
    // Disc and Docs had not been expanded, so the jump has to load each level of the tree before
    // it can select the row.
    EXPECT_EQ(CurrentFileId(), Id("Disc/Docs/x.txt"));

    // A gone entry leaves the tree at the deepest node found (the root).
    m_window.NavigateToEntry(999999, false);
    Settle();
    EXPECT_EQ(FocusedNode(), Root());
}

TEST_F(DialogMainTest, StatusPathOutlivesMenuHints)
{
    SelectFolder(Node(Root(), QStringLiteral("Music")));
    // A temporary message makes the status bar hide its normal widgets until it is cleared. The
    // path must come back by itself, with no folder change to set it again.
    m_window.statusBar()->showMessage(QStringLiteral("Create new database"));
    m_window.statusBar()->clearMessage();
    EXPECT_EQ(StatusPath(m_window), QStringLiteral("Music\\"));
    EXPECT_TRUE(m_window.findChild<QLabel *>(QStringLiteral("sbarStatusPath"))->isVisible());
}

TEST_F(DialogMainTest, CollapsingAnAncestorFocusesIt)
{
    m_window.NavigateToEntry(Id("Disc/Docs"), true);
    Settle();
    ASSERT_EQ(IdOf(FocusedNode()), Id("Disc/Docs"));
    // Collapsing Disc drops the Docs node that has the focus. The focus has to move to Disc, and
    // the Files list and status path must follow it.
    FolderView(m_window).collapse(Node(Root(), QStringLiteral("Disc"))->index());
    Settle();
    ASSERT_EQ(IdOf(FocusedNode()), Id("Disc"));
    EXPECT_EQ(RowNames(FilesModel(m_window)), QStringList{QStringLiteral("Docs")});
    EXPECT_EQ(StatusPath(m_window), QStringLiteral("Disc\\"));
}

TEST_F(DialogMainTest, NotesFollowTheRowThatTakesTheFocus)
{
    // Opening a folder from the Files list keeps the focus there: the new folder's
    // focused row shows its notes as soon as the folder has loaded.
    FocusFileRow(Id("Music"));
    Key(FilesView(m_window), Qt::Key_Return);
    ASSERT_EQ(IdOf(FocusedNode()), Id("Music"));
    // Checked before the notes, since the panel reads from the Files list only while that list has
    // the focus.
    ASSERT_TRUE(FilesView(m_window).hasFocus());
    EXPECT_EQ(CurrentFileId(), Id("Music/Sub"));
    EXPECT_EQ(CommentMemo(m_window).toPlainText(), QStringLiteral("sub note"));

    // With the focus in the Search list, the bookmarks or a memo there is no entry.
    for (QWidget *other : {static_cast<QWidget *>(&SearchView(m_window)), static_cast<QWidget *>(&BookmarksView(m_window)),
                           static_cast<QWidget *>(&CommentMemo(m_window))}) {
        // Every round goes back to b.txt, so that there is a comment on show which the change of
        // focus must then clear.
        FocusFileRow(Id("Music/b.txt"));
        ASSERT_EQ(CommentMemo(m_window).toPlainText(), QStringLiteral("liner note"));
        other->setFocus();
        // The update is asked for directly, so the check covers what the panel finds for this
        // focus and not which event starts it.
        m_window.OnUpdateNotesPanel();
        Settle();
        EXPECT_TRUE(CommentMemo(m_window).toPlainText().isEmpty()) << other->objectName().toStdString();
        EXPECT_EQ(PropertiesModel(m_window).rowCount(), 0);
    }
}

TEST_F(DialogMainTest, EnterInAnEmptySearchListDoesNothing)
{
    const QString log = TestSupport::HomeFolder() + QStringLiteral("/errorlog.tmp");
    // A missing file has the size 0, so the comparison holds whether or not a log exists yet. The
    // second check builds a new QFileInfo, because one object may keep the size it read before.
    const qint64 before = QFileInfo(log).size();
    SearchView(m_window).setFocus();
    Key(SearchView(m_window), Qt::Key_Return);
    EXPECT_EQ(QFileInfo(log).size(), before);
}

TEST_F(DialogMainTest, TypeToFindInFilesAndTree)
{
    FocusFileRow(Id("Music"));
    QTest::keyClicks(&FilesView(m_window), QStringLiteral("to"));
    Settle();
    EXPECT_EQ(CurrentFileId(), Id("top.txt"));
    FolderView(m_window).setFocus();
    // Lets the keyboard input interval run out, so that "di" is typed as a search of its own and
    // not as more letters after "to".
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    QTest::keyClicks(&FolderView(m_window), QStringLiteral("di"));
    Settle();
    EXPECT_EQ(IdOf(FocusedNode()), Id("Disc"));
}

TEST_F(DialogMainTest, FolderLoadLeavesTheAttachmentToItsThread)
{
    // Focus changes and paints while a big folder loads run on the UI thread; the
    // catalogue's thread alone touches the attachment (debug builds assert it).
    const BrowserCatalogue big = MakeBigCatalogue(QStringLiteral("bigfocus"), 3000);
    // Opens over the catalogue from SetUp, in the same window; Root and Node then refer to the new
    // tree.
    ASSERT_EQ(OpenAndSettle(m_window, big.fileName), TDialogMain::OpenResult::Opened);
    QStandardItem *folder = Node(Root(), QStringLiteral("Big"));
    FolderView(m_window).setFocus();
    // Done without SelectFolder, which would settle and so wait for the very load that the loop
    // below has to run against.
    FolderView(m_window).setCurrentIndex(folder->index());
    int rounds = 0;
    // Ends when no work is pending. The limit of 2000 rounds keeps a stuck load from looping
    // forever, and the Settle after the loop covers a load that merely takes longer.
    while (m_window.Catalogue().Pending() > 0 && rounds < 2000) {
        QWidget *views[] = {&FolderView(m_window), &FilesView(m_window), &ImagesView(m_window)};
        // Hands the focus round the three views in turn, so that each is asked for its entry while
        // records are still arriving.
        views[rounds % 3]->setFocus();
        m_window.repaint();
        QCoreApplication::processEvents();
        ++rounds;
    }
    Settle();
    // Zero rounds would mean that the load was over before the first focus change, and the test
    // would have shown nothing.
    EXPECT_GT(rounds, 0);
    EXPECT_EQ(FilesModel(m_window).rowCount(), 3000);
    EXPECT_EQ(FilesModel(m_window).Records().Count(), 3000);
}

// Uses no fixture, because DialogMainTest opens a catalogue in SetUp and this hint belongs to a
// window without one.
TEST(StartHint, TheEmptyTreeSaysWhatToDoAndOpensARecentCatalogue)
{
    const BrowserCatalogue catalogue = MakeBrowserCatalogue(QStringLiteral("start-hint"));
    TDialogMain window;
    ShowActive(window);
    QLabel &hint = FindChild<QLabel>(window, "lblStartHint");
    ASSERT_TRUE(hint.isVisible());
    // The link targets are commands that the window interprets, so they are checked as exact text.
    EXPECT_TRUE(hint.text().contains(QStringLiteral("href=\"new\"")));
    EXPECT_TRUE(hint.text().contains(QStringLiteral("href=\"open\"")));

    ASSERT_EQ(OpenAndSettle(window, catalogue.fileName), TDialogMain::OpenResult::Opened);
    EXPECT_FALSE(hint.isVisible());
    window.CloseDatabase();
    ASSERT_TRUE(Settle(window));
    ASSERT_TRUE(hint.isVisible());
    // The catalogue just closed is offered by its name.
    EXPECT_TRUE(hint.text().contains(QStringLiteral("<a href=\"recent:0\">Music</a>"))) << hint.text().toStdString();
    // Stands in for a click on the link. The number after the colon is the place in the recent
    // list, 0 being the catalogue closed last.
    emit hint.linkActivated(QStringLiteral("recent:0"));
    // Waits for the open catalogue and the hidden hint together, since opening need not be
    // finished when the signal returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.IsDatabaseOpen() && !hint.isVisible(); }, 30000));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Music - Talvern Quorbis"));
}

TEST(EntryDescriptions, FromTheWholeName)
{
    // Asked in this order, a cache keyed by the last extension would give the
    // second name of each pair the first one's type.
    const std::pair<const char *, const char *> pairs[] = {
        {"song.gz", "backup.tar.gz"}, {"Makefile", "notes"}, {"photo.JPG", "photo.jpg.txt"}};
    for (const auto &[first, second] : pairs) {
        // The first name must be asked before the second: swapped, the pair would no longer try
        // what a cached first answer does to the second.
        const QString a = EntryIcons::TypeName(QString::fromUtf8(first), false);
        const QString b = EntryIcons::TypeName(QString::fromUtf8(second), false);
        EXPECT_NE(a, b) << first << " / " << second;
        // Asks once more for the same name, so an answer that comes from a cache is compared with
        // the one given before.
        EXPECT_EQ(b, EntryIcons::TypeName(QString::fromUtf8(second), false));
    }
    // The longest known ending decides: a.tar.gz is a compressed tar archive and not just a gzip
    // file.
    EXPECT_EQ(EntryIcons::TypeName(QStringLiteral("a.tar.gz"), false),
              QMimeDatabase().mimeTypeForName(QStringLiteral("application/x-compressed-tar")).comment());
}

TEST_F(DialogMainTest, HeightSharingAndTabShortcuts)
{
    struct Case { double from; const char *action; double expected; };
    // Each command moves the share of the notes to the next sixth in its direction. 0.75 is 4.5
    // sixths and goes up to 5, 0.25 is 1.5 sixths and goes down to 1, and 0.5 moves one whole
    // sixth either way.
    const Case cases[] = {{0.75, "actViewTightenTop", 5.0 / 6}, {0.5, "actViewTightenTop", 4.0 / 6},
                          {0.25, "actViewTightenBottom", 1.0 / 6}, {0.5, "actViewTightenBottom", 2.0 / 6}};
    for (const Case &c : cases) {
        m_window.SetNotesShare(c.from);
        m_window.Action(QString::fromUtf8(c.action))->trigger();
        EXPECT_NEAR(m_window.NotesShare(), c.expected, 0.01) << c.action << " from " << c.from;
    }
    // A double click enlarges the panel it hits: from 0.5 the notes go to 5/6, and the files leave
    // them 1/6. If that panel is already the large one, as at 0.75 or 0.25, the share returns to
    // 1/3.
    const Case clicks[] = {{0.75, "notes", 1.0 / 3}, {0.5, "notes", 5.0 / 6},
                           {0.25, "files", 1.0 / 3}, {0.5, "files", 1.0 / 6}};
    for (const Case &c : clicks) {
        m_window.SetNotesShare(c.from);
        // The action field holds a panel name in these cases, and its first letter picks the tab
        // bar to click.
        QTabWidget &tabs = c.action[0] == 'n' ? NotesTabs(m_window) : FilesTabs(m_window);
        QTest::mouseDClick(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(0).center());
        EXPECT_NEAR(m_window.NotesShare(), c.expected, 0.01) << c.action << " from " << c.from;
    }

    m_window.Action(QStringLiteral("actViewText"))->trigger();
    EXPECT_EQ(NotesTabs(m_window).currentIndex(), 4);
    // With the Images tab hidden, its command must not switch to a page that has no visible tab.
    FilesTabs(m_window).setTabVisible(1, false);
    m_window.Action(QStringLiteral("actViewImages"))->trigger();
    EXPECT_EQ(FilesTabs(m_window).currentIndex(), 0);
}

TEST_F(DialogMainTest, LanguageSwitchAppliesAtOnce)
{
    QAction *newAction = m_window.Action(QStringLiteral("actDatabaseNew"));
    auto *russian = m_window.findChild<QAction *>(QStringLiteral("miViewLanguageRus"));
    ASSERT_NE(russian, nullptr);
    russian->trigger();
    EXPECT_EQ(newAction->text(), QString::fromUtf8("Создать..."));
    // The caption is made of the catalogue and program names, neither of which is translated.
    EXPECT_EQ(m_window.windowTitle(), QStringLiteral("Music - Talvern Quorbis"));
    EXPECT_EQ(NotesTabs(m_window).tabText(0), QString::fromUtf8("Поиск"));
    EXPECT_NE(FilesModel(m_window).headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Name"));
    // Switched back before the test ends, because the language belongs to a single shared object
    // and other tests compare English texts.
    m_window.findChild<QAction *>(QStringLiteral("miViewLanguageEng"))->trigger();
    EXPECT_EQ(newAction->text(), QStringLiteral("New..."));
    EXPECT_EQ(TLanguager::Instance().Index(), 0);
}

} // namespace

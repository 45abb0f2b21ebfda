// The main window over a real catalogue: tree, Files rows, notes, keys, jumps.

#include "BrowserCatalogue.h"
#include "BrowserWindow.h"
#include "browser/EntryIcons.h"
#include "catalogue/QORBDatabase.h"
#include "shell/Languager.h"
#include "shell/SettingsStore.h"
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
    DefaultLayouts()
    {
        for (const char *key : {"Lists\\Folders", "Lists\\Properties", "Lists\\Files", "Lists\\Search"})
            SettingsStore(QString::fromLatin1(key)).RemoveKey();
    }
};

class DialogMainTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_catalogue = MakeBrowserCatalogue(QStringLiteral("browse")); }

    void SetUp() override
    {
        ShowActive(m_window);
        ASSERT_EQ(OpenAndSettle(m_window, s_catalogue.fileName), TDialogMain::OpenResult::Opened);
    }

    void Settle() { ASSERT_TRUE(::Settle(m_window)); }

    QStandardItem *Root() { return m_window.FolderModel().item(0); }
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
        return m_window.FolderModel().itemFromIndex(m_window.FolderView().currentIndex());
    }
    std::int32_t Id(const char *key) const { return s_catalogue.Id(QString::fromUtf8(key)); }
    std::int32_t IdOf(const QStandardItem *node) const
    {
        return node->data(FolderTreeModel::IdRole).toInt();
    }
    std::int32_t CurrentFileId()
    {
        return m_window.FilesModel().data(m_window.FilesView().currentIndex(), EntryListModel::EntryIdRole).toInt();
    }
    void SelectFolder(QStandardItem *node)
    {
        m_window.FolderView().setFocus();
        m_window.FolderView().setCurrentIndex(node->index());
        Settle();
    }
    void FocusFileRow(std::int32_t id)
    {
        m_window.FilesView().setFocus();
        m_window.FilesView().setCurrentIndex(m_window.FilesModel().index(m_window.FilesModel().RowOfEntry(id), 0));
        Settle();
    }
    void Key(QWidget &view, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(&view, key, modifiers);
        Settle();
    }

    static BrowserCatalogue s_catalogue;
    DefaultLayouts m_defaults;
    TDialogMain m_window;
};

BrowserCatalogue DialogMainTest::s_catalogue;

TEST_F(DialogMainTest, OpenAndCloseSetCaptionAndPanels)
{
    EXPECT_EQ(m_window.windowTitle(), QStringLiteral("Music - Talvern Quorbis"));
    EXPECT_EQ(Root()->text(), QStringLiteral("Music"));
    EXPECT_EQ(m_window.StatusPath(), QStringLiteral("\\"));
    EXPECT_EQ(m_window.FilesModel().rowCount(), 6);

    m_window.CloseDatabase();
    Settle();
    EXPECT_EQ(m_window.windowTitle(), QStringLiteral("Talvern Quorbis"));
    EXPECT_EQ(m_window.FolderModel().rowCount(), 0);
    EXPECT_EQ(m_window.FilesModel().rowCount(), 0);
    EXPECT_EQ(m_window.ImageItems().rowCount(), 0);
    EXPECT_EQ(m_window.FileRecords().Count(), 0);
    EXPECT_TRUE(m_window.StatusPath().isEmpty());
    EXPECT_FALSE(m_window.IsDatabaseOpen());
    EXPECT_FALSE(m_window.ContentTabFull(m_window.FilesTabs().widget(1)));
    EXPECT_EQ(m_window.Recents().value(0), s_catalogue.fileName);
}

TEST_F(DialogMainTest, TreeKindsOrderAndExpandButtons)
{
    // Folders by caption (equal captions by ID, in both directions), then the
    // volume root, then the archive with children; a plain file is no node.
    const QStringList ascending{QStringLiteral("Music"), QStringLiteral("same"), QStringLiteral("Same"),
                                QStringLiteral("Disc"), QStringLiteral("pack.zip")};
    EXPECT_EQ(ChildCaptions(Root()), ascending);
    EXPECT_LT(IdOf(Root()->child(1)), IdOf(Root()->child(2)));
    struct Case { const char *caption; int kind; bool expandButton; };
    const Case cases[] = {{"Music", 0, true}, {"same", 0, false}, {"Disc", 1, true}, {"pack.zip", 2, false}};
    for (const Case &c : cases) {
        const QStandardItem *node = Node(Root(), QString::fromUtf8(c.caption));
        EXPECT_EQ(node->data(FolderTreeModel::KindRole).toInt(), c.kind) << c.caption;
        EXPECT_EQ(m_window.FolderModel().hasChildren(node->index()), c.expandButton) << c.caption;
    }

    m_window.FolderView().header()->setSortIndicator(0, Qt::DescendingOrder);
    const QStringList descending{QStringLiteral("same"), QStringLiteral("Same"), QStringLiteral("Music"),
                                 QStringLiteral("Disc"), QStringLiteral("pack.zip")};
    EXPECT_EQ(ChildCaptions(Root()), descending);
    EXPECT_LT(IdOf(Root()->child(0)), IdOf(Root()->child(1)));
}

TEST_F(DialogMainTest, CollapseDropsChildrenAndExpandReloads)
{
    QStandardItem *disc = Node(Root(), QStringLiteral("Disc"));
    m_window.FolderView().expand(disc->index());
    Settle();
    ASSERT_EQ(ChildCaptions(disc), QStringList{QStringLiteral("Docs")});
    m_window.FolderView().collapse(disc->index());
    EXPECT_EQ(disc->rowCount(), 0);
    EXPECT_TRUE(m_window.FolderModel().hasChildren(disc->index()));
    m_window.FolderView().expand(disc->index());
    Settle();
    EXPECT_EQ(ChildCaptions(disc), QStringList{QStringLiteral("Docs")});
}

TEST_F(DialogMainTest, FilesRowsKindFirstInBothDirections)
{
    PreviewTreeView &files = m_window.FilesView();
    EXPECT_EQ(RowNames(m_window.FilesModel()),
              (QStringList{QStringLiteral("Music"), QStringLiteral("same"), QStringLiteral("Same"), QStringLiteral("Disc"),
                           QStringLiteral("pack.zip"), QStringLiteral("top.txt")}));
    files.sortByColumn(0, Qt::DescendingOrder);
    // Within a kind the ID tie-break turns round too.
    EXPECT_EQ(RowNames(m_window.FilesModel()),
              (QStringList{QStringLiteral("Same"), QStringLiteral("same"), QStringLiteral("Music"), QStringLiteral("Disc"),
                           QStringLiteral("top.txt"), QStringLiteral("pack.zip")}));
    const int size = m_window.FilesModel().SectionOf(EntryListModel::ColSize);
    files.sortByColumn(size, Qt::AscendingOrder);
    EXPECT_EQ(RowNames(m_window.FilesModel()).mid(4), (QStringList{QStringLiteral("top.txt"), QStringLiteral("pack.zip")}));
}

TEST_F(DialogMainTest, FolderChangeFillsFilesImagesAndStatus)
{
    QStandardItem *music = Node(Root(), QStringLiteral("Music"));
    SelectFolder(music);
    EXPECT_EQ(m_window.StatusPath(), QStringLiteral("Music\\"));
    const EntryListModel &model = m_window.FilesModel();
    // Equal names keep the lower ID first.
    EXPECT_EQ(RowNames(model), (QStringList{QStringLiteral("Sub"), QStringLiteral("a.txt"), QStringLiteral("a.txt"),
                                            QStringLiteral("b.txt"), QStringLiteral("cover.jpg")}));
    EXPECT_EQ(model.data(model.index(1, 0), EntryListModel::EntryIdRole).toInt(), Id("Music/a.txt"));
    const auto cell = [&](int row, EntryListModel::Column column) {
        return model.index(row, model.SectionOf(column)).data().toString();
    };
    EXPECT_TRUE(cell(1, EntryListModel::ColAttributes).isEmpty()); // unreadable
    EXPECT_FALSE(cell(2, EntryListModel::ColAttributes).isEmpty());
    EXPECT_EQ(cell(2, EntryListModel::ColSize), QStringLiteral("2 KB"));
    EXPECT_EQ(cell(3, EntryListModel::ColAttach), QStringLiteral("TEXT"));
    EXPECT_EQ(cell(4, EntryListModel::ColAttach), QStringLiteral("IMAGE"));
    EXPECT_EQ(model.index(3, 0).data(EntryListModel::PreviewRole).toString(),
              QStringLiteral("Year=1999; NoEquals; A=B=C; Title=A"));
    EXPECT_EQ(CurrentFileId(), Id("Music/Sub"));
    // The whole folder stays in memory, attachments included.
    EXPECT_EQ(m_window.FileRecords().Items(model.data(model.index(4, 0), EntryListModel::RecordIndexRole).toInt()).AttachData,
              SmallJpeg(40, 30));

    ASSERT_EQ(m_window.ImageItems().rowCount(), 1);
    EXPECT_TRUE(m_window.ContentTabFull(m_window.FilesTabs().widget(1)));
    EXPECT_EQ(m_window.ImageItems().index(0, 0).data(ImagesModel::PreviewImageRole).value<QImage>().size(), QSize(40, 30));

    SelectFolder(Node(Root(), QStringLiteral("Same")));
    EXPECT_EQ(m_window.ImageItems().rowCount(), 0);
    EXPECT_FALSE(m_window.ContentTabFull(m_window.FilesTabs().widget(1)));
}

TEST_F(DialogMainTest, ImagesDrawThePreviewCentredWithATip)
{
    SelectFolder(Node(Root(), QStringLiteral("Music")));
    m_window.FilesTabs().setCurrentIndex(1);
    QListView &images = m_window.ImagesView();
    const QModelIndex item = m_window.ImageItems().index(0, 0);
    const QString tip = item.data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.startsWith(QStringLiteral("cover.jpg\r\nSize: 3 KB\r\nAttributes: "))) << tip.toStdString();

    const QImage picture = images.viewport()->grab().toImage();
    const QRect cell = images.visualRect(item);
    ASSERT_FALSE(cell.isEmpty());
    // The 40 x 30 preview sits in the middle of the 132 x 132 icon cell.
    const QRect icon(cell.left() + (cell.width() - 132) / 2, cell.top(), 132, 132);
    const QColor middle = picture.pixelColor(icon.center());
    EXPECT_NEAR(middle.red(), 200, 12);
    EXPECT_NEAR(middle.green(), 60, 12);
    EXPECT_NE(picture.pixelColor(icon.center() - QPoint(30, 0)), middle); // outside the preview
}

TEST_F(DialogMainTest, NotesPanelFollowsTheFocusedView)
{
    SelectFolder(Node(Root(), QStringLiteral("Music")));
    FocusFileRow(Id("Music/b.txt"));
    const QStandardItemModel &properties = m_window.PropertiesModel();
    QStringList lines;
    for (int row = 0; row < properties.rowCount(); ++row)
        lines << properties.item(row, 0)->text() + QLatin1Char('|') + properties.item(row, 1)->text();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("|NoEquals"), QStringLiteral("A|B=C"), QStringLiteral("Title|A"),
                                  QStringLiteral("Year|1999")}));
    EXPECT_EQ(m_window.CommentMemo().toPlainText(), QStringLiteral("liner note"));
    EXPECT_EQ(m_window.TextMemo().toPlainText(), QStringLiteral("hello")); // up to the zero byte
    for (int tab = 2; tab <= 4; ++tab)
        EXPECT_TRUE(m_window.ContentTabFull(m_window.NotesTabs().widget(tab))) << tab;

    // The image item, selected in the Images view, feeds the panel when that view has the focus.
    m_window.FilesTabs().setCurrentIndex(1);
    m_window.ImagesView().setFocus();
    m_window.ImagesView().selectionModel()->select(m_window.ImageItems().index(0, 0), QItemSelectionModel::ClearAndSelect);
    Settle();
    EXPECT_EQ(properties.rowCount(), 0);
    EXPECT_TRUE(m_window.TextMemo().toPlainText().isEmpty());
    EXPECT_FALSE(m_window.ContentTabFull(m_window.NotesTabs().widget(4)));

    // The root node is entry 0, which is never read.
    SelectFolder(Root());
    EXPECT_EQ(properties.rowCount(), 0);
    EXPECT_TRUE(m_window.CommentMemo().toPlainText().isEmpty());
}

TEST_F(DialogMainTest, BackspaceEnterAndCtrlHome)
{
    QTreeView &tree = m_window.FolderView();
    SelectFolder(Root());
    Key(tree, Qt::Key_Backspace);
    EXPECT_EQ(FocusedNode(), Root());

    // Enter on a file row does nothing; on a folder row the tree opens it.
    FocusFileRow(Id("top.txt"));
    Key(m_window.FilesView(), Qt::Key_Return);
    EXPECT_EQ(FocusedNode(), Root());
    FocusFileRow(Id("Disc"));
    Key(m_window.FilesView(), Qt::Key_Return);
    ASSERT_EQ(IdOf(FocusedNode()), Id("Disc"));
    EXPECT_EQ(m_window.StatusPath(), QStringLiteral("Disc\\"));

    // Backspace on a top-level folder: the root, then the folder's row.
    tree.setFocus();
    Key(tree, Qt::Key_Backspace);
    EXPECT_EQ(FocusedNode(), Root());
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
    EXPECT_EQ(IdOf(FocusedNode()), Id("Music"));
}

TEST_F(DialogMainTest, NavigateToEntryOpensTheTreeAndSelectsTheRow)
{
    m_window.NotesTabs().setCurrentIndex(0);
    m_window.FilesTabs().setCurrentIndex(1);
    m_window.NavigateToEntry(Id("Disc/Docs/x.txt"), false);
    Settle();
    EXPECT_EQ(IdOf(FocusedNode()), Id("Disc/Docs"));
    EXPECT_EQ(m_window.FilesTabs().currentIndex(), 0);
    EXPECT_EQ(CurrentFileId(), Id("Disc/Docs/x.txt"));

    // A gone entry leaves the tree at the deepest node found (the root).
    m_window.NavigateToEntry(999999, false);
    Settle();
    EXPECT_EQ(FocusedNode(), Root());
}

TEST_F(DialogMainTest, StatusPathOutlivesMenuHints)
{
    SelectFolder(Node(Root(), QStringLiteral("Music")));
    m_window.statusBar()->showMessage(QStringLiteral("Create new database"));
    m_window.statusBar()->clearMessage();
    EXPECT_EQ(m_window.StatusPath(), QStringLiteral("Music\\"));
    EXPECT_TRUE(m_window.findChild<QLabel *>(QStringLiteral("sbarStatusPath"))->isVisible());
}

TEST_F(DialogMainTest, CollapsingAnAncestorFocusesIt)
{
    m_window.NavigateToEntry(Id("Disc/Docs"), true);
    Settle();
    ASSERT_EQ(IdOf(FocusedNode()), Id("Disc/Docs"));
    m_window.FolderView().collapse(Node(Root(), QStringLiteral("Disc"))->index());
    Settle();
    ASSERT_EQ(IdOf(FocusedNode()), Id("Disc"));
    EXPECT_EQ(RowNames(m_window.FilesModel()), QStringList{QStringLiteral("Docs")});
    EXPECT_EQ(m_window.StatusPath(), QStringLiteral("Disc\\"));
}

TEST_F(DialogMainTest, NotesFollowTheRowThatTakesTheFocus)
{
    // Opening a folder from the Files list keeps the focus there: the new folder's
    // focused row shows its notes as soon as the folder has loaded.
    FocusFileRow(Id("Music"));
    Key(m_window.FilesView(), Qt::Key_Return);
    ASSERT_EQ(IdOf(FocusedNode()), Id("Music"));
    ASSERT_TRUE(m_window.FilesView().hasFocus());
    EXPECT_EQ(CurrentFileId(), Id("Music/Sub"));
    EXPECT_EQ(m_window.CommentMemo().toPlainText(), QStringLiteral("sub note"));

    // With the focus in the Search list, the bookmarks or a memo there is no entry.
    for (QWidget *other : {static_cast<QWidget *>(&m_window.SearchView()), static_cast<QWidget *>(&m_window.BookmarksView()),
                           static_cast<QWidget *>(&m_window.CommentMemo())}) {
        FocusFileRow(Id("Music/b.txt"));
        ASSERT_EQ(m_window.CommentMemo().toPlainText(), QStringLiteral("liner note"));
        other->setFocus();
        m_window.OnUpdateNotesPanel();
        Settle();
        EXPECT_TRUE(m_window.CommentMemo().toPlainText().isEmpty()) << other->objectName().toStdString();
        EXPECT_EQ(m_window.PropertiesModel().rowCount(), 0);
    }
}

TEST_F(DialogMainTest, EnterInAnEmptySearchListDoesNothing)
{
    const QString log = TestSupport::HomeFolder() + QStringLiteral("/errorlog.tmp");
    const qint64 before = QFileInfo(log).size();
    m_window.SearchView().setFocus();
    Key(m_window.SearchView(), Qt::Key_Return);
    EXPECT_EQ(QFileInfo(log).size(), before);
}

TEST_F(DialogMainTest, TypeToFindInFilesAndTree)
{
    FocusFileRow(Id("Music"));
    QTest::keyClicks(&m_window.FilesView(), QStringLiteral("to"));
    Settle();
    EXPECT_EQ(CurrentFileId(), Id("top.txt"));
    m_window.FolderView().setFocus();
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    QTest::keyClicks(&m_window.FolderView(), QStringLiteral("di"));
    Settle();
    EXPECT_EQ(IdOf(FocusedNode()), Id("Disc"));
}

TEST_F(DialogMainTest, FolderLoadLeavesTheAttachmentToItsThread)
{
    // Focus changes and paints while a big folder loads run on the UI thread; the
    // catalogue's thread alone touches the attachment (debug builds assert it).
    const BrowserCatalogue big = MakeBigCatalogue(QStringLiteral("bigfocus"), 3000);
    ASSERT_EQ(OpenAndSettle(m_window, big.fileName), TDialogMain::OpenResult::Opened);
    QStandardItem *folder = Node(Root(), QStringLiteral("Big"));
    m_window.FolderView().setFocus();
    m_window.FolderView().setCurrentIndex(folder->index());
    int rounds = 0;
    while (m_window.Catalogue().Pending() > 0 && rounds < 2000) {
        QWidget *views[] = {&m_window.FolderView(), &m_window.FilesView(), &m_window.ImagesView()};
        views[rounds % 3]->setFocus();
        m_window.repaint();
        QCoreApplication::processEvents();
        ++rounds;
    }
    Settle();
    EXPECT_GT(rounds, 0);
    EXPECT_EQ(m_window.FilesModel().rowCount(), 3000);
    EXPECT_EQ(m_window.FileRecords().Count(), 3000);
}

TEST(EntryDescriptions, FromTheWholeName)
{
    // Asked in this order, a cache keyed by the last extension would give the
    // second name of each pair the first one's type.
    const std::pair<const char *, const char *> pairs[] = {
        {"song.gz", "backup.tar.gz"}, {"Makefile", "notes"}, {"photo.JPG", "photo.jpg.txt"}};
    for (const auto &[first, second] : pairs) {
        const QString a = EntryIcons::TypeName(QString::fromUtf8(first), false);
        const QString b = EntryIcons::TypeName(QString::fromUtf8(second), false);
        EXPECT_NE(a, b) << first << " / " << second;
        EXPECT_EQ(b, EntryIcons::TypeName(QString::fromUtf8(second), false));
    }
    EXPECT_EQ(EntryIcons::TypeName(QStringLiteral("a.tar.gz"), false),
              QMimeDatabase().mimeTypeForName(QStringLiteral("application/x-compressed-tar")).comment());
}

TEST_F(DialogMainTest, HeightSharingAndTabShortcuts)
{
    struct Case { double from; const char *action; double expected; };
    const Case cases[] = {{0.75, "actViewTightenTop", 5.0 / 6}, {0.5, "actViewTightenTop", 4.0 / 6},
                          {0.25, "actViewTightenBottom", 1.0 / 6}, {0.5, "actViewTightenBottom", 2.0 / 6}};
    for (const Case &c : cases) {
        m_window.SetNotesShare(c.from);
        m_window.Action(QString::fromUtf8(c.action))->trigger();
        EXPECT_NEAR(m_window.NotesShare(), c.expected, 0.01) << c.action << " from " << c.from;
    }
    const Case clicks[] = {{0.75, "notes", 1.0 / 3}, {0.5, "notes", 5.0 / 6},
                           {0.25, "files", 1.0 / 3}, {0.5, "files", 1.0 / 6}};
    for (const Case &c : clicks) {
        m_window.SetNotesShare(c.from);
        QTabWidget &tabs = c.action[0] == 'n' ? m_window.NotesTabs() : m_window.FilesTabs();
        QTest::mouseDClick(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(0).center());
        EXPECT_NEAR(m_window.NotesShare(), c.expected, 0.01) << c.action << " from " << c.from;
    }

    m_window.Action(QStringLiteral("actViewText"))->trigger();
    EXPECT_EQ(m_window.NotesTabs().currentIndex(), 4);
    m_window.FilesTabs().setTabVisible(1, false);
    m_window.Action(QStringLiteral("actViewImages"))->trigger();
    EXPECT_EQ(m_window.FilesTabs().currentIndex(), 0);
}

TEST_F(DialogMainTest, LanguageSwitchAppliesAtOnce)
{
    QAction *newAction = m_window.Action(QStringLiteral("actDatabaseNew"));
    auto *russian = m_window.findChild<QAction *>(QStringLiteral("miViewLanguageRus"));
    ASSERT_NE(russian, nullptr);
    russian->trigger();
    EXPECT_EQ(newAction->text(), QString::fromUtf8("Создать..."));
    EXPECT_EQ(m_window.windowTitle(), QStringLiteral("Music - Talvern Quorbis"));
    EXPECT_EQ(m_window.NotesTabs().tabText(0), QString::fromUtf8("Поиск"));
    EXPECT_NE(m_window.FilesModel().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Name"));
    m_window.findChild<QAction *>(QStringLiteral("miViewLanguageEng"))->trigger();
    EXPECT_EQ(newAction->text(), QStringLiteral("New..."));
    EXPECT_EQ(TLanguager::Instance().Index(), 0);
}

} // namespace

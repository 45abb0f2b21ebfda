// The Bookmarks tab: named links to folders of the open catalogue, kept in the
// catalogue itself and written back when it closes.

#include "browser/DialogMain.h"

#include "browser/EntryIcons.h"
#include "catalogue/BookmarkList.h"
#include "shell/Languager.h"
#include "shell/gui/CommandFailure.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>

namespace quorbis {

namespace {

// The tags name the command to RunCommand. Adding a bookmark passes the same tag twice, once for
// the click and once for the reply that brings the path.
const char kTagBookmarkAdd[] = "{7A4C2E91-5B3D-4F86-A0E7-9C1B6D3F2A58}";
const char kTagBookmarkDelete[] = "{C9E31B7D-2A6F-4058-B4D1-8E5A3C7F9B26}";
const char kTagBookmarkOpen[] = "{45F8D2A3-E71C-4B96-8A3E-0D6C9B2F5E17}";
const char kTagBookmarksLoad[] = "{A2D67E5B-3C94-4F1A-B8E0-6F3D1C9A7B42}";

// LoadBookmarks and SaveBookmarks share this key. If it changes, lists already stored under it are
// no longer found.
const char kBookmarksValue[] = "DB_BOOKMARKS_LIST";
// The folder's entry ID in decimal: the row's second string, not shown.
constexpr int kFolderIdRole = Qt::UserRole + 1;

} // namespace

void TDialogMain::BuildBookmarksPane()
{
    m_bookmarks.setObjectName(QStringLiteral("dxtrlBookmarks"));
    m_bookmarksModel.setHorizontalHeaderLabels({QStringLiteral("Bookmarks")});
    m_bookmarks.setModel(&m_bookmarksModel);
    m_bookmarks.setRootIsDecorated(false);
    m_bookmarks.setUniformRowHeights(true);
    m_bookmarks.setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    m_bookmarks.header()->setSortIndicatorShown(true);
    // Set before sortIndicatorChanged is connected below, so it only fixes the starting order and
    // triggers no sort. The later sorts read their direction back from the header.
    m_bookmarks.header()->setSortIndicator(0, Qt::AscendingOrder);
    // A renamed bookmark takes its place in the order.
    connect(&m_bookmarksModel, &QStandardItemModel::itemChanged, this,
            [this] { m_bookmarksModel.sort(0, m_bookmarks.header()->sortIndicatorOrder()); });
    connect(m_bookmarks.header(), &QHeaderView::sortIndicatorChanged, this,
            [this](int, Qt::SortOrder order) { m_bookmarksModel.sort(0, order); });
    connect(&m_bookmarks, &QTreeView::doubleClicked, this, [this] { OnBookmarksDoubleClick(); });

    m_bookmarksMenu.setObjectName(QStringLiteral("mnuBookmarks"));
    m_bookmarksToolbar.setObjectName(QStringLiteral("tbarBookmarks"));
    m_bookmarksToolbar.setOrientation(Qt::Vertical);
    m_bookmarksToolbar.setIconSize(QSize(16, 16));
    m_bookmarks.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&m_bookmarks, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_bookmarksMenu.popup(m_bookmarks.viewport()->mapToGlobal(at)); });

    auto layout = std::make_unique<QHBoxLayout>();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(&m_bookmarksToolbar);
    layout->addWidget(&m_bookmarks);
    // The layout has no parent until here; setLayout takes ownership, hence the release.
    m_bookmarksPane.setLayout(layout.release());
}

// Empties the model first, so loading again replaces the rows instead of doubling them. The first
// lambda only reads the bytes from the database; the second decodes them and fills the model.
void TDialogMain::LoadBookmarks()
{
    m_bookmarksModel.removeRows(0, m_bookmarksModel.rowCount());
    m_catalogue.Request<QByteArray>(
        CatalogueOwner::Wait::Cursor, this,
        [](TQORBDatabase &database) {
            QByteArray stream;
            database.ReadValue(QString::fromLatin1(kBookmarksValue), &stream);
            return stream;
        },
        CatalogueOwner::IfDone([this](QByteArray stream) {
            RunCommand(kTagBookmarksLoad, [&] {
                // Items belongs to the temporary list that Load returns, and the range-for keeps
                // that list alive until the loop ends.
                for (const Bookmark &bookmark : BookmarkList::Load(stream).Items)
                    AppendBookmark(bookmark.Caption, bookmark.FolderId);
                m_bookmarksModel.sort(0, m_bookmarks.header()->sortIndicatorOrder());
            });
        }));
}

// Puts the row at the end and leaves sorting to the caller, so a load sorts once rather than per
// row. The model owns the returned item, which stays valid until its row is removed.
QStandardItem *TDialogMain::AppendBookmark(const QString &caption, std::int32_t folderId)
{
    // Text, flags and folder ID are set before the item joins the model, so itemChanged does not
    // fire and sort halfway through.
    auto row = std::make_unique<QStandardItem>(EntryIcons::Favourites(), caption);
    row->setEditable(!m_catalogue.IsReadOnly()); // a rename could not be kept
    row->setData(QString::number(folderId), kFolderIdRole);
    QStandardItem *item = row.get();
    m_bookmarksModel.appendRow(row.release());
    return item;
}

// Rebuilds the list from the rows in their displayed order. The ID goes back from text to number:
// "42" becomes 42, and text that is not a number becomes 0.
BookmarkList TDialogMain::Bookmarks() const
{
    BookmarkList list;
    for (int row = 0; row < m_bookmarksModel.rowCount(); ++row) {
        const QStandardItem *item = m_bookmarksModel.item(row);
        list.Items.push_back({item->text(), item->data(kFolderIdRole).toString().toInt()});
    }
    return list;
}

void TDialogMain::SaveBookmarks()
{
    // Posted before the close, so it is written (and committed by the close) first.
    const QByteArray stream = Bookmarks().Save();
    // The lambda holds its own copy of the encoded list, so it needs nothing from the model when
    // it runs.
    m_catalogue.Post(CatalogueOwner::Wait::None, this, [stream](TQORBDatabase &database) {
        database.WriteValue(QString::fromLatin1(kBookmarksValue), &stream, QString());
    });
}

void TDialogMain::OnBookmarkAdd()
{
    RunCommand(kTagBookmarkAdd, [&] {
        const QStandardItem *node = RequireFolder();
        if (!node || !RequireWritable())
            return;
        // The ID is copied out here because the tree node may be gone or another one current when
        // the path arrives.
        const std::int32_t id = node->data(FolderTreeModel::IdRole).toInt();
        if (id == 0)
            return; // the catalogue's root is no folder to go back to
        m_catalogue.Request<QString>(
            CatalogueOwner::Wait::Cursor, this,
            [id](TQORBDatabase &database) { return database.GetEntryPath(id, 0); },
            CatalogueOwner::IfDone([this, id](QString path) {
                RunCommand(kTagBookmarkAdd, [&] {
                    // The full path serves as the first caption. The folder is not looked up among
                    // the existing rows, so adding it twice gives two bookmarks.
                    QStandardItem *item = AppendBookmark(path, id);
                    m_bookmarksModel.sort(0, m_bookmarks.header()->sortIndicatorOrder());
                    m_bookmarks.clearSelection();
                    // The index is taken after the sort because sorting moves the row: with A and
                    // C present, B is appended as row 2 and ends up as row 1. The item pointer
                    // survives the move, while an index taken earlier would name the wrong row.
                    m_bookmarks.setCurrentIndex(item->index());
                    m_bookmarks.scrollTo(item->index());
                    // The user may rename it at once.
                    m_bookmarks.setFocus(Qt::OtherFocusReason);
                    // Committing the new name raises itemChanged, which sorts the row into place
                    // again.
                    m_bookmarks.edit(item->index());
                });
            }));
    });
}

// Removes the row from the model only. The stored list keeps the bookmark until SaveBookmarks
// writes the remaining rows.
void TDialogMain::OnBookmarkDelete()
{
    RunCommand(kTagBookmarkDelete, [&] {
        if (!RequireWritable())
            return;
        const QModelIndex current = m_bookmarks.currentIndex();
        if (!current.isValid())
            return;
        // No is the default button, so pressing Enter straight away keeps the bookmark.
        if (QMessageBox::warning(this, QStringLiteral("Talvern Quorbis"),
                                 TLanguager::Instance().GetText(QStringLiteral("msgDeleteConfirm")),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes)
            m_bookmarksModel.removeRow(current.row());
    });
}

void TDialogMain::OnBookmarksDoubleClick()
{
    RunCommand(kTagBookmarkOpen, [&] {
        const QModelIndex current = m_bookmarks.currentIndex();
        if (!current.isValid())
            return;
        const std::int32_t id = m_bookmarksModel.itemFromIndex(current)->data(kFolderIdRole).toString().toInt();
        // Zero is the root's ID and also what unreadable text converts to, so neither leads to
        // navigation.
        if (id != 0)
            NavigateToEntry(id, true);
    });
}

} // namespace quorbis

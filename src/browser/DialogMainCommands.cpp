// The main window's commands on folders and entries: delete, move, secure,
// explore, technical support, columns, and the shared pop-up menu's rules.

#include "browser/DialogMain.h"

#include "browser/DialogProperty.h"
#include "catalogue/gui/DialogPassword.h"
#include "entry/PropertyList.h"
#include "scanning/info/VolumeSerial.h"
#include "shell/Languager.h"
#include "shell/SettingsStore.h"
#include "shell/ShrUtils.h"
#include "shell/gui/CommandFailure.h"
#include "tools/CatalogueTools.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QStorageInfo>
#include <QUrl>
#include <algorithm>

namespace quorbis {

namespace {

// Carries out the main window's commands on the entry or entries of whichever view holds the
// focus. A command first settles what it acts on, then hands the catalogue a closure holding
// copied ids and strings, so it depends on no tree node or list record that may change meanwhile.
// Results return through IfDone callbacks, which open their own RunCommand because the one in the
// slot covers only the request. Deleting passes through three stages this way: count what lies
// below, ask, then delete and find out which shown entries are gone. Posts and requests rely on
// being handled in the order they are made.
const char kTagDelete[] = "{3B8E1F52-7C9A-4D06-B2E4-5A1D8F3C6E97}";
const char kTagMove[] = "{E4A71C93-2B5D-4F08-9C6E-1D3B7A5F8E20}";
const char kTagPassword[] = "{9D2C6A41-E83F-4B75-A01D-7F4E2B9C5D38}";
const char kTagExplorer[] = "{6F1B3D87-A52C-4E9B-8D40-2C7E9F1A3B65}";
const char kTagSupport[] = "{B5E2A9C4-1F7D-4083-96B1-E8D3C5A7F204}";
const char kTagColumns[] = "{28C7F4E1-9A3B-4D6C-B5E0-7F1A2D8C4B93}";
const char kTagProperties[] = "{5E9A3C17-B6D2-4F48-A1C0-3D7B9E2F6A84}";
const char kTagPopup[] = "{D1A8E6B3-4C7F-4952-8E2D-B6F3A9C1E570}";

// Where Technical support writes to; kept as settings so a distributor can change them.
const char kSupportAddress[] = "support@quorbis.example.org";
// The %1 takes the program version in OnHelpSupport; a subject kept in the settings passes through
// the same arg call.
const char kSupportSubject[] = "Talvern Quorbis %1: technical support";

// The first line with exactly this name wins. A missing name and an empty value both give an empty
// string, so callers can't tell them apart.
QString PropertyValue(const QString &properties, const QString &name)
{
    for (const PropertyLine &line : SplitProperties(properties))
        if (line.first == name)
            return line.second;
    return {};
}

// A folder as the start of longer paths: without its trailing "/" ("/" gives "").
QString WithoutTrailingSlash(QString path)
{
    // Callers append a path that begins with "/", so every trailing slash must go: "D:/" becomes
    // "D:" and "/mnt/disc//" becomes "/mnt/disc".
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

// Shows the message itself, so a caller that gets false just returns.
bool TDialogMain::RequireDatabase()
{
    if (m_catalogue.IsOpen())
        return true;
    ShowMessage(QStringLiteral("msgErrDatabaseMissed"));
    return false;
}

// Null means the user has already been told why. The catalogue is checked first, so a closed one
// gives a single message and not a second one about the folder.
QStandardItem *TDialogMain::RequireFolder()
{
    if (!RequireDatabase())
        return nullptr;
    QStandardItem *node = FocusedNode();
    if (!node)
        ShowMessage(QStringLiteral("msgErrFolderMissed"));
    return node;
}

// Gives -1 when no view has the focus or the focused one has no usable row. The tree's root gives
// 0, which is an id and not a failure; SelectedEntry folds the two together.
std::int32_t TDialogMain::EntryOfFocusedView(bool includeSearch) const
{
    // The window's focus widget, also while a menu or another window is active.
    const QWidget *focus = focusWidget();
    // The focus can sit on a child widget of a view, such as an editor, so descendants count as
    // the view itself.
    const auto within = [focus](const QWidget &view) { return focus == &view || view.isAncestorOf(focus); };
    // Takes any index, including the one that results from having no current row, and turns
    // everything outside the records into -1.
    const auto idOf = [](const TQORBFileList &records, int index) {
        return index >= 0 && index < records.Count() ? records.Items(index).ID : -1;
    };
    if (!focus)
        return -1;
    if (within(m_files))
        return idOf(m_contents.Records(), m_filesModel.RecordIndexAt(m_files.currentIndex().row()));
    if (within(m_images)) {
        // The picture view goes by selection, not by current item: a picture can be current
        // without being selected. With several selected, the first in the selection model's order
        // is taken.
        const QModelIndexList selected = m_images.selectionModel()->selectedIndexes();
        return selected.isEmpty() ? -1 : idOf(m_contents.Records(), m_imagesModel.RecordIndexAt(selected.first().row()));
    }
    if (within(m_folders)) {
        const QStandardItem *node = FocusedNode();
        return node ? node->data(FolderTreeModel::IdRole).toInt() : -1;
    }
    // A caller that passes false gets -1 while the Search list has the focus, never an entry from
    // another view.
    if (includeSearch && within(m_search)) {
        const int index = m_searchModel.RecordIndexAt(m_search.currentIndex().row());
        // A hit of another catalogue is no entry of the open one.
        return m_searchModel.InOpenCatalogue(index) ? idOf(m_searchRecords, index) : -1;
    }
    return -1;
}

// Maps both "nothing" (-1) and the root (0) to 0, so one test for 0 keeps Properties and Explorer
// away from either.
std::int32_t TDialogMain::SelectedEntry() const
{
    const std::int32_t id = EntryOfFocusedView(true);
    return id > 0 ? id : 0;
}

void TDialogMain::OnDatabasePassword()
{
    RunCommand(kTagPassword, [&] {
        if (!RequireWritable())
            return;
        // The closure below takes its own copy, because this local ends with the slot while the
        // posted work may still be waiting.
        QString password;
        if (!TDialogPassword::ExecuteCreate(m_catalogue.FileName(), password))
            return;
        // Committed with the next batch of the catalogue, or when it closes.
        m_catalogue.Post(CatalogueOwner::Wait::Cursor, this,
                         [password](TQORBDatabase &database) { database.SetPassword(password); });
    });
}

void TDialogMain::OnFolderDelete()
{
    RunCommand(kTagDelete, [&] {
        if (!RequireWritable())
            return;
        // An empty optional means the focus is in none of the lists, and the tree's folder is
        // meant. An empty vector means a list has the focus with nothing deletable selected; the
        // command must then stop, or Delete pressed in a list would offer to delete the tree's
        // folder instead.
        if (const std::optional<std::vector<DeletionItem>> selected = SelectedListEntries()) {
            if (!selected->empty())
                ConfirmAndDelete(*selected);
            return;
        }
        QStandardItem *node = RequireFolder();
        // A null node has been reported by RequireFolder already. The root is turned down without
        // a message, as it stands for the whole catalogue.
        if (!node || node == RootNode())
            return;
        // The name and id come from the node itself, so nothing needs to be read before asking;
        // true picks the folder wording of the question.
        ConfirmAndDelete({{node->data(FolderTreeModel::IdRole).toInt(), node->text(), true}});
    });
}

std::optional<std::vector<TDialogMain::DeletionItem>> TDialogMain::SelectedListEntries() const
{
    const QWidget *focus = focusWidget();
    // With no focus widget each test fails, and the result is the empty optional.
    const auto within = [focus](const QWidget &view) { return focus && (focus == &view || view.isAncestorOf(focus)); };
    // The records of the selected rows, in row order.
    const auto entriesOf = [](QModelIndexList rows, const auto &recordIndexAt, const TQORBFileList &records) {
        // The selection model lists rows in the order they were selected. Sorting makes the
        // question name them as the user sees them: rows clicked 7, 2, 5 are named 2, 5, 7.
        std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
        std::vector<DeletionItem> items;
        for (const QModelIndex &row : rows) {
            // View rows and records are numbered separately, so each row is translated before it
            // is used; one without a record is left out.
            const int index = recordIndexAt(row.row());
            if (index >= 0 && index < records.Count())
                items.push_back({records.Items(index).ID, records.Items(index).Name, records.Items(index).IsFolder()});
        }
        return items;
    };
    const auto listEntries = [&entriesOf](const QTreeView &view, const EntryListModel &model) {
        // selectedRows gives one index per row. selectedIndexes would give one per cell, and an
        // entry would be listed once for each column.
        return entriesOf(view.selectionModel()->selectedRows(), [&model](int row) { return model.RecordIndexAt(row); },
                         model.Records());
    };
    if (within(m_files))
        return listEntries(m_files, m_filesModel);
    if (within(m_search)) {
        // Only the open catalogue's hits can be deleted from it.
        QModelIndexList rows;
        // Filtering comes before the records are read, because an id from another catalogue could
        // belong to a different entry here. If only such hits are selected the result is an empty
        // vector, which stops OnFolderDelete without falling back to the tree.
        for (const QModelIndex &row : m_search.selectionModel()->selectedRows())
            if (m_searchModel.InOpenCatalogue(m_searchModel.RecordIndexAt(row.row())))
                rows << row;
        return entriesOf(rows, [this](int row) { return m_searchModel.RecordIndexAt(row); }, m_searchRecords);
    }
    if (within(m_images))
        return entriesOf(m_images.selectionModel()->selectedIndexes(),
                         [this](int row) { return m_imagesModel.RecordIndexAt(row); }, m_contents.Records());
    return std::nullopt;
}

// Takes the items by value because they are moved into the callback and must live until the
// question is asked, after this method has returned.
void TDialogMain::ConfirmAndDelete(std::vector<DeletionItem> items)
{
    // Copied out before the items are moved away below; both closures need the ids.
    std::vector<std::int32_t> ids;
    for (const DeletionItem &item : items)
        ids.push_back(item.id);
    // The question says how much goes with the entries, so it waits for the count.
    m_catalogue.Request<std::int64_t>(
        CatalogueOwner::Wait::Cursor, this,
        [ids](TQORBDatabase &database) {
            std::int64_t below = 0;
            for (const std::int32_t id : ids)
                below += CountBranch(database, id);
            return below;
        },
        CatalogueOwner::IfDone([this, items = std::move(items), ids](std::int64_t below) {
            // The question shows the items captured when the command was given, even if the
            // selection has changed since. No is the default button, so a stray Enter deletes
            // nothing.
            RunCommand(kTagDelete, [&] {
                if (QMessageBox::warning(this, QStringLiteral("Talvern Quorbis"), DeletionQuestion(items, below),
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                    == QMessageBox::Yes)
                    DeleteEntries(ids);
            });
        }));
}

// Puts the question together from up to three parts: the entry or entries by name, a line for
// names left out, and a line with the number of entries below.
QString TDialogMain::DeletionQuestion(const std::vector<DeletionItem> &items, std::int64_t below)
{
    const TLanguager &language = TLanguager::Instance();
    const auto text = [&language](const char *key) { return language.GetText(QString::fromLatin1(key)); };
    QString question;
    if (items.size() == 1) {
        const DeletionItem &item = items.front();
        question = text(item.folder ? "msgDeleteFolderConfirm" : "msgDeleteEntryConfirm").arg(item.name);
    } else {
        // Keeps the box from outgrowing the screen. With 13 items, ten names are listed and the
        // "more" line says 3; with exactly ten there is no such line.
        constexpr std::size_t kNamesShown = 10;
        QStringList names;
        for (std::size_t i = 0; i < items.size() && i < kNamesShown; ++i)
            names << items[i].name;
        if (items.size() > kNamesShown)
            names << text("msgDeleteEntriesMore").arg(items.size() - kNamesShown);
        // The count goes in before the names, so a name that itself contains "%1" is not taken for
        // a placeholder by a later arg.
        question = text("msgDeleteEntriesConfirm").arg(items.size()).arg(names.join(QLatin1Char('\n')));
    }
    const bool anyFolder = std::any_of(items.begin(), items.end(), [](const DeletionItem &item) { return item.folder; });
    // A folder gets this line even when the count is 0. Other entries get it only if something
    // lies below them, as with a listed archive.
    if (anyFolder || below > 0)
        question += QLatin1Char('\n') + text("msgDeleteEntriesBelow").arg(below);
    return question;
}

void TDialogMain::DeleteEntries(const std::vector<std::int32_t> &ids)
{
    // Every entry the window shows that went with them leaves the tree and the lists.
    std::vector<std::int32_t> shown;
    // Gathered here and not in the closure, which works on the catalogue's side and must not touch
    // the window's models.
    CollectNodeIds(m_folderModel.invisibleRootItem(), shown);
    // Hits of other catalogues are left out: their ids would be looked up in the open catalogue,
    // and one could be dropped because the same number is missing here.
    for (int i = 0; i < m_searchRecords.Count(); ++i)
        if (m_searchModel.InOpenCatalogue(i))
            shown.push_back(m_searchRecords.Items(i).ID);
    m_catalogue.Request<std::set<std::int32_t>>(
        CatalogueOwner::Wait::Box, this,
        [ids, shown](TQORBDatabase &database) {
            for (const std::int32_t id : ids)
                database.DeleteEntry(id);
            // Unlike a move, a deletion is committed at once. Changes posted earlier and not yet
            // committed, such as a move or a new password, go with it.
            database.Commit();
            std::set<std::int32_t> gone;
            // One record serves all lookups, with just its ID changed; only whether ReadEntry
            // succeeds matters. Asking the database finds the entries below a deleted folder too,
            // without walking its branch here.
            FilePtr probe = TQORBFile::Acquire(0);
            for (const std::int32_t id : shown) {
                probe->ID = id;
                // The root's id 0 is never looked up, so it can't be reported as gone and taken
                // out of the tree.
                if (id > 0 && !database.ReadEntry(*probe))
                    gone.insert(id);
            }
            return gone;
        },
        CatalogueOwner::IfDone([this](std::set<std::int32_t> gone) {
            RunCommand(kTagDelete, [&] { DropDeletedEntries(gone); });
        }));
}

// Adds the ids of everything below the node, parents before children, but not the node itself.
// Only what the tree has loaded is seen, which is enough because nothing else is on show.
void TDialogMain::CollectNodeIds(const QStandardItem *node, std::vector<std::int32_t> &ids)
{
    for (int row = 0; row < node->rowCount(); ++row) {
        const QStandardItem *child = node->child(row);
        ids.push_back(child->data(FolderTreeModel::IdRole).toInt());
        CollectNodeIds(child, ids);
    }
}

void TDialogMain::DropDeletedEntries(const std::set<std::int32_t> &gone)
{
    // The tree comes first: when the focused node is removed the focus passes to another node, and
    // the file panel is then filled for that one.
    RemoveNodesOf(m_folderModel.invisibleRootItem(), gone);
    m_searchModel.RemoveEntries(gone);
    // The files shown are those of the node that has the focus now.
    if (const QStandardItem *focused = FocusedNode())
        FillFilesPanel(focused->data(FolderTreeModel::IdRole).toInt());
}

void TDialogMain::RemoveNodesOf(QStandardItem *node, const std::set<std::int32_t> &gone)
{
    // Runs from the last row up because removing a row shifts those after it. A removed child is
    // destroyed with its whole branch, so only children that stay are searched further.
    for (int row = node->rowCount() - 1; row >= 0; --row) {
        QStandardItem *child = node->child(row);
        if (gone.count(child->data(FolderTreeModel::IdRole).toInt()))
            node->removeRow(row);
        else
            RemoveNodesOf(child, gone);
    }
}

// Only starts the move; OnFolderDropped carries it out once there is a target.
void TDialogMain::OnFolderMove()
{
    if (m_catalogue.IsReadOnly()) {
        RequireWritable(); // tells why
        return;
    }
    // From a menu or a key: the pointer is not on the tree, so the focused folder moves.
    m_folderDrag.StartFromFocused();
}

// The indexes are persistent so that they follow their nodes if rows shift between the start of
// the drag and the drop, and become invalid if a node is removed.
void TDialogMain::OnFolderDropped(const QPersistentModelIndex &draggedIndex, const QPersistentModelIndex &targetIndex)
{
    RunCommand(kTagMove, [&] {
        if (!m_catalogue.IsOpen())
            return;
        if (m_catalogue.IsReadOnly()) {
            RequireWritable(); // tells why
            return;
        }
        m_files.viewport()->update();
        m_search.viewport()->update();
        QStandardItem *dragged = NodeAt(draggedIndex);
        QStandardItem *target = NodeAt(targetIndex);
        if (!dragged || !target || dragged == RootNode())
            return;
        // Climbs from the target to the root. Dragging A onto C in A/B/C meets C, B, then A and
        // stops; carried out, the move would make A its own ancestor and cut the branch off from
        // the root.
        for (const QStandardItem *up = target; up; up = up->parent())
            if (up == dragged)
                return; // onto itself or into its own branch
        // Both ids are read before the row is removed, which destroys the dragged item.
        const std::int32_t id = dragged->data(FolderTreeModel::IdRole).toInt();
        const std::int32_t targetId = target->data(FolderTreeModel::IdRole).toInt();
        // Not committed here: the move is kept with the catalogue's next commit.
        m_catalogue.Post(CatalogueOwner::Wait::Cursor, this,
                         [id, targetId](TQORBDatabase &database) { database.MoveEntry(id, targetId); });
        // QStandardItem gives null as the parent of a top-level item; the invisible root then
        // holds the row.
        QStandardItem *parent = dragged->parent() ? dragged->parent() : m_folderModel.invisibleRootItem();
        parent->removeRow(dragged->row());
        // The target is looked up again because its row may have changed: with the dragged folder
        // at row 1 and the target at row 3 of one parent, it is now row 2. The reload follows the
        // posted move, so it reads the folder in its new place.
        ReloadNode(NodeAt(targetIndex));
    });
}

void TDialogMain::OnFolderProperties()
{
    RunCommand(kTagProperties, [&] {
        if (!RequireDatabase())
            return;
        const std::int32_t id = SelectedEntry();
        // The dialog's false ends the command with no commit and no reading, since there is
        // nothing new to show.
        if (id == 0 || !TDialogProperty::Execute(id, m_catalogue, this))
            return;
        // The dialog's write was posted first: the commit and the reads come after it.
        m_catalogue.Post(CatalogueOwner::Wait::Cursor, this, [](TQORBDatabase &database) { database.Commit(); });
        RefreshEntry(id);
    });
}

// Reads the entry once and gives that one record to each place that shows it, so list, search hit,
// tree and notes agree.
void TDialogMain::RefreshEntry(std::int32_t id)
{
    m_catalogue.Request<FilePtr>(
        CatalogueOwner::Wait::Cursor, this,
        [id](TQORBDatabase &database) {
            FilePtr fresh = TQORBFile::Acquire(id);
            database.ReadEntry(*fresh);
            database.ReadNotes(*fresh);
            database.ReadAttach(*fresh);
            return fresh;
        },
        CatalogueOwner::IfDone([this, id](FilePtr fresh) {
            RunCommand(kTagProperties, [&] {
                // The folder's record and the entry's search hit take the new values.
                m_contents.UpdateEntry(*fresh);
                m_searchModel.UpdateEntry(*fresh);
                // The root is asked for again because the catalogue may have been closed
                // meanwhile. Files and folders not yet loaded have no node, and then nothing is
                // renamed.
                if (QStandardItem *node = RootNode() ? m_folderModel.FindNode(RootNode(), id) : nullptr)
                    node->setText(fresh->Name);
                m_images.viewport()->update();
                OnUpdateNotesPanel();
            });
        }));
}

// An empty drive means the place where the volume was scanned; the items made by AddDriveItems
// pass the root of a mounted volume instead. Looking up the paths needs the database, so Explore
// runs only when they have arrived.
void TDialogMain::OnFolderExplorer(const QString &drive)
{
    RunCommand(kTagExplorer, [&] {
        const std::int32_t id = SelectedEntry();
        if (id == 0)
            return;
        struct Place {
            bool inVolume = false;
            QString serial;     // the volume's recorded serial
            QString volumePath; // where the volume was scanned, without a trailing "/"
            QString parentPath; // the entry's parent folder on the medium, ending in "/"
        };
        m_catalogue.Request<Place>(
            CatalogueOwner::Wait::Cursor, this,
            [id](TQORBDatabase &database) {
                Place place;
                // A negative result means the entry lies in no volume. The untouched Place, with
                // inVolume false, then leads to the message in Explore.
                const std::int32_t volume = database.FindVolumeRoot(id);
                if (volume < 0)
                    return place;
                FilePtr root = TQORBFile::Acquire(volume);
                database.ReadEntry(*root);
                database.ReadNotes(*root);
                place.inVolume = true;
                place.serial = PropertyValue(root->Properties, QStringLiteral("ID"));
                place.volumePath = WithoutTrailingSlash(PropertyValue(root->Properties, QStringLiteral("PATH")));
                place.parentPath = database.GetOriginalPath(id, 1);
                return place;
            },
            CatalogueOwner::IfDone([this, drive](Place place) {
                RunCommand(kTagExplorer, [&] { Explore(place.inVolume, place.serial, place.volumePath,
                                                       place.parentPath, drive); });
            }));
    });
}

void TDialogMain::Explore(bool inVolume, const QString &serial, QString volumePath, QString parentPath,
                          const QString &drive)
{
    if (!inVolume) {
        ShowMessage(QStringLiteral("msgErrExplorerFolder"));
        return;
    }
    // A drive item: the same place on another mounted volume (a disc in another drive).
    if (!drive.isEmpty() && !volumePath.isEmpty() && parentPath.startsWith(volumePath)) {
        // Swaps the start of the path and keeps the rest: with volume "D:", parent
        // "D:/Photos/2019/" and drive "E:/", the result is "E:/Photos/2019/".
        parentPath = WithoutTrailingSlash(drive) + parentPath.mid(volumePath.size());
        // The volume path has to change too, or the serial below would be read from the old drive
        // and not from the one chosen.
        volumePath = WithoutTrailingSlash(drive);
    }
    if (!serial.isEmpty()) {
        // The slash taken off earlier is put back, so a volume scanned at "/" and held as "" is
        // looked up as "/" again.
        const QString mounted = VolumeSerialOf(volumePath + QLatin1Char('/'));
        // A serial that can't be read counts as different, so an absent disc asks as well. Yes is
        // the default here, since opening a folder changes nothing; No ends the command without a
        // further message.
        if ((mounted.isEmpty() || mounted.compare(serial, Qt::CaseInsensitive) != 0)
            && QMessageBox::warning(this, QStringLiteral("Talvern Quorbis"),
                                    TLanguager::Instance().GetText(QStringLiteral("msgVolumeNotSame")),
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
                   != QMessageBox::Yes)
            return;
    }
    // The medium may be absent: a folder that is not there is not handed on.
    if (parentPath.isEmpty() || !QFileInfo::exists(parentPath)
        || !QDesktopServices::openUrl(QUrl::fromLocalFile(parentPath)))
        ShowMessage(QStringLiteral("msgErrExplorerFolder"));
}

void TDialogMain::AddDriveItems(QMenu &explorer)
{
    explorer.addSeparator();
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        // Leaves out drives that can't be opened now, such as one without a disc.
        if (!volume.isValid() || !volume.isReady())
            continue;
        const QString root = volume.rootPath();
        // A single "&" in a menu text marks the shortcut letter and would vanish from the path, so
        // it is doubled; the tooltip shows the path as it is.
        QAction *item = explorer.addAction(Action(QStringLiteral("actFolderExplorerDrive"))->icon(),
                                           QString(root).replace(QLatin1Char('&'), QStringLiteral("&&")));
        item->setToolTip(root);
        connect(item, &QAction::triggered, this, [this, root] { OnFolderExplorer(root); });
    }
}

void TDialogMain::OnHelpSupport()
{
    RunCommand(kTagSupport, [&] {
        const SettingsStore settings(QStringLiteral("Settings"), SettingsStore::Mode::ReadOnly);
        // The built-in text is the fallback for a setting that is not there.
        const QString address = settings.ReadString(QStringLiteral("SupportAddress"), QString::fromLatin1(kSupportAddress));
        const QString subject = settings.ReadString(QStringLiteral("SupportSubject"), QString::fromLatin1(kSupportSubject))
                                    .arg(GetProgramVersion());
        QDesktopServices::openUrl(SupportMailUrl(address, subject));
    });
}

// An address "a?cc=b" becomes "a%3Fcc%3Db" and stays one address, while "@" is kept readable.
// fromEncoded takes the result as already encoded, so the percent signs are not encoded a second
// time.
QUrl TDialogMain::SupportMailUrl(const QString &address, const QString &subject)
{
    // Every character that could end the address or start another field is encoded.
    return QUrl::fromEncoded("mailto:" + QUrl::toPercentEncoding(address, "@") + "?subject="
                             + QUrl::toPercentEncoding(subject));
}

void TDialogMain::OnColumns()
{
    RunCommand(kTagColumns, [&] {
        PreviewTreeView *list = ColumnsList();
        if (!list)
            return;
        // Held by the window because show() returns at once and a local box would be gone before
        // it was seen. Opening it again replaces the earlier box.
        m_columnsBox = std::make_unique<ColumnsBox>(*list, this);
        m_columnsBox->setWindowTitle(TLanguager::Instance().GetText(QStringLiteral("msgCustomizeTitle")));
        m_columnsBox->setToolTip(TLanguager::Instance().GetText(QStringLiteral("msgCustomizeHint")));
        m_columnsBox->show();
    });
}

PreviewTreeView *TDialogMain::ColumnsList()
{
    // The list the menu was opened on: with both tabs active, the tab rule alone
    // would offer the Search list's columns to a user who clicked in the Files list.
    if (m_popupList == &m_files || m_popupList == &m_search)
        return m_popupList == &m_files ? &m_files : &m_search;
    // Without a list from the menu the tabs decide, and the Search page is asked first: with both
    // lists in front, its columns are offered. Null means neither is in front, and OnColumns does
    // nothing.
    if (m_notesTabs.currentWidget() == m_notesTabs.widget(0))
        return &m_search;
    if (m_filesTabs.currentIndex() == 0)
        return &m_files;
    return nullptr;
}

void TDialogMain::OnFilesPopup(const QWidget *list)
{
    RunCommand(kTagPopup, [&] {
        // Remembered for ColumnsList, which runs later, when the columns item is chosen.
        m_popupList = list;
        const bool tree = list == &m_folders;
        const bool lists = list == &m_files || list == &m_search;
        // These commands belong to the tree and are hidden for every other view. The picture view
        // is neither tree nor list, so it loses the columns items as well; entries not named here
        // keep their state.
        for (const char *name : {"actFolderAdd", "actFolderDelete", "actFolderImport", "actFolderExport",
                                 "actFolderSize", "actFolderRescan", "actFolderVerify", "actFolderMove", "actFolderSearch",
                                 "actFolderSearchExpress", "actFolderCover", "actFolderReport"})
            m_filesPopupItems.at(QString::fromLatin1(name))->setVisible(tree);
        m_filesPopupItems.at(QStringLiteral("miFilesColumnsDivider"))->setVisible(lists);
        m_filesPopupItems.at(QStringLiteral("miFilesColumns"))->setVisible(lists);
    });
}

} // namespace quorbis

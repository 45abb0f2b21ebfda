// Moving through the catalogue with keys and jumps, switching tabs, and sharing the
// height of the two right-hand panels.

#include "browser/DialogMain.h"

#include "catalogue/QORBDatabase.h"
#include "shell/ErrorReport.h"
#include "shell/gui/CommandFailure.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>
#include <algorithm>
#include <cmath>

namespace quorbis {

namespace {

// Moves the user through the tree and the lists, rebuilds the tree on refresh and divides the
// height between the two right-hand panels. Key presses arrive in eventFilter and go to one
// handler per view, whose true keeps the key from the view. Jumps and refresh share a pattern: one
// request reads the children of all the nodes needed, and its callback fills the tree from the
// root down, since a child node exists only after its parent is filled. Between request and
// answer, places are remembered by id or persistent index, not by node pointer. Panel heights pass
// through NotesShare and SetNotesShare as the lower panel's fraction.
const char kTagUp[] = "{3E8C1A6F-B45D-4927-8E0A-C6F2D9B3A518}";
const char kTagDown[] = "{95D2B7E4-1C6A-4F83-A9E5-0B4F7C2D8E61}";
const char kTagVolume[] = "{C1F6A3D8-5E72-4B09-8D4C-7A3E9F1B6C25}";
const char kTagNavigate[] = "{6A4D9E2B-F3C8-4157-B2A6-E8D5C1F4A973}";
const char kTagSearchRow[] = "{E2B5F8C1-9A47-4D3E-86F0-1C7B4E9A2D56}";
const char kTagRefresh[] = "{4B7E2C95-D1A8-4F36-9C0E-58A3F6B2D417}";

// Keys of the numeric pad carry their own modifier flag. It is masked out, or Enter on the pad
// would not count as a plain key.
bool NoModifier(const QKeyEvent *event)
{
    return (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool CtrlHome(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Home
           && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

} // namespace

// Returning true ends the event here; whatever falls through goes to the base class and on to the
// widget.
bool TDialogMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == &m_folders)
            return HandleFolderKey(key);
        if (watched == &m_files)
            return HandleFilesKey(key);
        if (watched == &m_search)
            return HandleSearchKey(key);
    } else if (event->type() == QEvent::FocusIn
               && (watched == &m_folders || watched == &m_files || watched == &m_images)) {
        // The event is only observed: it carries on below, so the view still takes the focus as
        // usual.
        OnUpdateNotesPanel();
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == m_filesTabs.tabBar())
            OnPageControlDoubleClick(&m_filesTabs);
        else if (watched == m_notesTabs.tabBar())
            OnPageControlDoubleClick(&m_notesTabs);
    }
    return QMainWindow::eventFilter(watched, event);
}

// False leaves the key to the tree view, which is how Up, Down and letter search keep working.
bool TDialogMain::HandleFolderKey(QKeyEvent *event)
{
    QStandardItem *node = FocusedNode();
    if (!node || m_folderDrag.IsActive()) // the drag's own keys
        return false;
    const QModelIndex index = node->index();
    // Tested ahead of the modifier check, which would turn Ctrl+Home away.
    if (CtrlHome(event)) {
        OnFolderVolume();
        return true;
    }
    if (!NoModifier(event))
        return false;
    switch (event->key()) {
    // Left and Right are used up even if the node is already closed or open. The tree view's own
    // handling would move from a closed node to its parent.
    case Qt::Key_Left: m_folders.collapse(index); return true;
    case Qt::Key_Right: m_folders.expand(index); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_folders.setExpanded(index, !m_folders.isExpanded(index));
        return true;
    case Qt::Key_Backspace: OnFolderUp(); return true;
    case Qt::Key_Delete: OnFolderDelete(); return true;
    default: return false;
    }
}

bool TDialogMain::HandleFilesKey(QKeyEvent *event)
{
    if (CtrlHome(event)) {
        OnFolderVolume();
        return true;
    }
    // Only Ctrl is tested, so Ctrl+Shift+A selects everything too.
    if (event->key() == Qt::Key_A && (event->modifiers() & Qt::ControlModifier)) {
        m_files.selectAll();
        return true;
    }
    if (!NoModifier(event))
        return false;
    switch (event->key()) {
    case Qt::Key_Backspace: OnFolderUp(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: OnFolderDown(); return true;
    case Qt::Key_Delete: OnFolderDelete(); return true;
    default: return false;
    }
}

bool TDialogMain::HandleSearchKey(QKeyEvent *event)
{
    // Return does what a double click on the current hit does, so both follow the same path to the
    // entry.
    if (NoModifier(event) && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        OnSearchDoubleClick();
        return true;
    }
    if (NoModifier(event) && event->key() == Qt::Key_Delete) {
        OnFolderDelete();
        return true;
    }
    return false;
}

void TDialogMain::OnFolderUp()
{
    RunCommand(kTagUp, [&] {
        QStandardItem *node = FocusedNode();
        // The root has no parent, so the command ends there.
        if (!node || !node->parent())
            return;
        // Kept so that, once the parent's files are listed, the row of the folder just left gets
        // the focus. The parent must be selected first, because that folder is no row of its own
        // list.
        const std::int32_t id = node->data(FolderTreeModel::IdRole).toInt();
        SelectNode(node->parent());
        FocusFileRowOf(id);
    });
}

void TDialogMain::OnFolderDown()
{
    RunCommand(kTagDown, [&] {
        // With no current row this index falls outside the records, and the check below ends the
        // command.
        const int index = m_filesModel.RecordIndexAt(m_files.currentIndex().row());
        if (!FocusedNode() || index < 0 || index >= m_contents.Count())
            return;
        // Only folders and entries with children (listed archives) open.
        const TQORBFile &record = m_contents.Records().Items(index);
        // A folder opens even when empty. For any other entry the last argument is true, so one
        // without children gives no levels and the window stays as it is.
        OpenBranchTo(record.ID, true, !record.IsFolder());
    });
}

void TDialogMain::OnFolderVolume()
{
    RunCommand(kTagVolume, [&] {
        QStandardItem *node = FocusedNode();
        if (!node || !m_catalogue.IsOpen())
            return;
        const std::int32_t id = node->data(FolderTreeModel::IdRole).toInt();
        // The node may be gone by the time the answer arrives; a persistent index then turns
        // invalid, where a plain pointer would dangle.
        const QPersistentModelIndex from(node->index());
        m_catalogue.Request<std::int32_t>(
            CatalogueOwner::Wait::Box, this,
            [id](TQORBDatabase &database) { return database.FindVolumeRoot(id); },
            CatalogueOwner::IfDone([this, from](std::int32_t volume) {
                RunCommand(kTagVolume, [&] {
                    QStandardItem *start = NodeAt(from);
                    // Starts at the parent, so nothing moves when the focus is on the volume
                    // itself. If the entry lies in no volume, no id matches. The ancestors of a
                    // loaded node are in the tree already, so nothing has to be read.
                    for (QStandardItem *up = start ? start->parent() : nullptr; up; up = up->parent()) {
                        if (up->data(FolderTreeModel::IdRole).toInt() == volume) {
                            SelectNode(up);
                            return;
                        }
                    }
                });
            }));
    });
}

// With includeSelf the entry itself is opened in the tree; without it the folder holding it is
// opened and the entry gets the focus in the Files list.
void TDialogMain::NavigateToEntry(std::int32_t id, bool includeSelf)
{
    RunCommand(kTagNavigate, [&] { OpenBranchTo(id, includeSelf, false); });
}

void TDialogMain::OpenBranchTo(std::int32_t id, bool includeSelf, bool onlyWithChildren)
{
    if (!m_catalogue.IsOpen() || !RootNode())
        return;
    // One request reads every level down to the entry, so the branch opens at once
    // when the answer arrives, whatever the tree has loaded by then.
    m_catalogue.Request<std::vector<BranchLevel>>(
        CatalogueOwner::Wait::Box, this,
        [id, includeSelf, onlyWithChildren](TQORBDatabase &database) {
            std::vector<BranchLevel> levels;
            // The empty result tells OpenBranch to leave the tree alone.
            if (onlyWithChildren && !database.HasChildren(id))
                return levels;
            TQORBFileList chain;
            const int count = database.ReadChain(id, chain);
            levels.push_back({0, ReadNodeEntries(database, 0)});
            // The chain runs from the entry at 0 up to the top, so it is read backwards to get
            // parents first. For file F in B in A the count is 3, and without includeSelf the
            // levels are root, A, B; with it, F follows.
            for (int element = count - 1; element >= (includeSelf ? 0 : 1); --element) {
                const std::int32_t levelId = chain.Items(element).ID;
                levels.push_back({levelId, ReadNodeEntries(database, levelId)});
            }
            return levels;
        },
        CatalogueOwner::IfDone([this, id, includeSelf](std::vector<BranchLevel> levels) {
            RunCommand(kTagNavigate, [&] { OpenBranch(levels, id, includeSelf); });
        }));
}

void TDialogMain::OpenBranch(const std::vector<BranchLevel> &levels, std::int32_t id, bool includeSelf)
{
    QStandardItem *node = RootNode();
    if (levels.empty() || !node)
        return;
    // Level 0 belongs to the root. Each pass fills and opens one node, then looks among its
    // children for the id of the next level.
    for (std::size_t level = 0;; ++level) {
        // A node not yet filled, or with its own answer still on its way, takes the
        // children read here.
        if (!node->data(FolderTreeModel::LoadedRole).toBool()
            || node->data(FolderTreeModel::TicketRole).toInt() != 0)
            FillNode(node, levels[level].children);
        m_folders.expand(node->index());
        if (level + 1 >= levels.size())
            break;
        QStandardItem *next = nullptr;
        const std::int32_t wanted = levels[level + 1].id;
        for (int row = 0; row < node->rowCount() && !next; ++row)
            if (node->child(row)->data(FolderTreeModel::IdRole).toInt() == wanted)
                next = node->child(row);
        // If the tree lacks the child, the walk ends and the deepest node reached is selected.
        if (!next)
            break;
        node = next;
    }
    SelectNode(node);
    m_filesTabs.setCurrentIndex(0);
    m_files.clearSelection();
    if (!includeSelf) {
        m_files.setFocus();
        FocusFileRowOf(id);
    }
}

TDialogMain::TreeState TDialogMain::CurrentTreeState() const
{
    TreeState state;
    // Open nodes, parents before children, so that the answer fills them top down.
    std::vector<const QStandardItem *> pending{RootNode()};
    while (!pending.empty()) {
        const QStandardItem *node = pending.back();
        pending.pop_back();
        // A closed node is skipped with everything below it, even if nodes inside were open. The
        // null test also covers a window without a root.
        if (!node || !node->data(FolderTreeModel::LoadedRole).toBool() || !m_folders.isExpanded(node->index()))
            continue;
        state.openNodes.push_back(node->data(FolderTreeModel::IdRole).toInt());
        for (int row = 0; row < node->rowCount(); ++row)
            pending.push_back(node->child(row));
    }
    for (const QStandardItem *node = FocusedNode(); node; node = node->parent())
        state.focusChain.push_back(node->data(FolderTreeModel::IdRole).toInt());
    std::reverse(state.focusChain.begin(), state.focusChain.end()); // from the root down
    // The file is remembered by id, because its row may be different once the list has been read
    // again.
    const int row = m_filesModel.RecordIndexAt(m_files.currentIndex().row());
    if (row >= 0 && row < m_contents.Records().Count())
        state.fileRow = m_contents.Records().Items(row).ID;
    return state;
}

void TDialogMain::OnViewRefresh()
{
    RunCommand(kTagRefresh, [&] {
        if (!m_catalogue.IsOpen() || !RootNode())
            return;
        // Taken before the request, since filling the nodes anew loses which were open and
        // focused.
        const TreeState state = CurrentTreeState();
        // One request reads every open node afresh; the tree is rebuilt when it arrives.
        m_catalogue.Request<NodeChildren>(
            CatalogueOwner::Wait::Cursor, this,
            [open = state.openNodes](TQORBDatabase &database) {
                database.ReadAfresh();
                NodeChildren children;
                for (const std::int32_t id : open)
                    children.emplace(id, ReadNodeEntries(database, id));
                return children;
            },
            CatalogueOwner::IfDone([this, state](NodeChildren children) {
                RunCommand(kTagRefresh, [&] { RestoreTree(children, state); });
            }));
    });
}

// Works only on nodes that were open: one without an entry in the map is left as its parent's
// filling made it. Filling has to come before the recursion, which needs the new child nodes.
void TDialogMain::RestoreBranch(QStandardItem *node, const NodeChildren &children)
{
    const auto found = children.find(node->data(FolderTreeModel::IdRole).toInt());
    if (found == children.end())
        return;
    FillNode(node, found->second);
    m_folders.expand(node->index());
    for (int row = 0; row < node->rowCount(); ++row)
        RestoreBranch(node->child(row), children);
}

void TDialogMain::RestoreTree(const NodeChildren &children, const TreeState &state)
{
    QStandardItem *root = RootNode();
    if (!root)
        return;
    RestoreBranch(root, children);
    // The focus goes to the deepest node of its old chain that is still there (a
    // folder another client deleted leaves it on its parent).
    QStandardItem *focus = root;
    // Starts at 1 because element 0 is the root itself. With the chain 0, 12, 40, 77 and 77
    // deleted, the focus ends on 40.
    for (std::size_t level = 1; level < state.focusChain.size(); ++level) {
        QStandardItem *next = nullptr;
        for (int row = 0; row < focus->rowCount() && !next; ++row)
            if (focus->child(row)->data(FolderTreeModel::IdRole).toInt() == state.focusChain[level])
                next = focus->child(row);
        if (!next)
            break;
        focus = next;
    }
    SelectNode(focus);
    // The Files list is read again even when the focused node is the same.
    FillFilesPanel(focus->data(FolderTreeModel::IdRole).toInt());
    // Comes after the list is filled, so that there is a row to find.
    if (state.fileRow > 0)
        FocusFileRowOf(state.fileRow);
}

void TDialogMain::OnSearchDoubleClick()
{
    const int row = m_search.currentIndex().row();
    if (row < 0)
        return; // an empty list, or no row focused
    const int index = m_searchModel.RecordIndexAt(row);
    if (!CheckConsistency(index >= 0 && index < m_searchRecords.Count(), kTagSearchRow))
        return;
    // Copied out before another catalogue is opened, which may change the search records; the
    // callback needs only the id.
    const std::int32_t id = m_searchRecords.Items(index).ID;
    if (m_searchModel.InOpenCatalogue(index)) {
        NavigateToEntry(id, false);
        return;
    }
    // A hit of another catalogue: that catalogue is opened as Open does, then the hit
    // is gone to.
    OpenChecked(m_searchModel.CatalogueOf(index), false, [this, id](OpenResult result) {
        // Any other result means that catalogue is not open, and the id must not be looked up in
        // the one that is.
        if (result == OpenResult::Opened)
            NavigateToEntry(id, false);
    });
}

// The page belongs to one of the two tab widgets; the other gives -1 and is passed over. A hidden
// tab is not brought forward.
void TDialogMain::OnViewPanel(QWidget *page)
{
    for (QTabWidget *tabs : {&m_filesTabs, &m_notesTabs}) {
        const int index = tabs->indexOf(page);
        if (index >= 0 && tabs->isTabVisible(index))
            tabs->setCurrentIndex(index);
    }
}

// Heights of 400 and 200 give 1/3. Before the splitter has a size the total is 0, and the share is
// then 0 and not a division by zero.
double TDialogMain::NotesShare() const
{
    const QList<int> sizes = m_notesSplitter.sizes();
    const int total = sizes.value(0) + sizes.value(1);
    return total > 0 ? static_cast<double>(sizes.value(1)) / total : 0;
}

void TDialogMain::SetNotesShare(double share)
{
    const QList<int> sizes = m_notesSplitter.sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // Only the lower height is rounded and the upper gets the remainder, so the total stays the
    // same: 600 at a share of 1/6 gives 500 and 100.
    const int notes = static_cast<int>(std::lround(share * total));
    m_notesSplitter.setSizes({total - notes, notes});
}

void TDialogMain::OnPageControlDoubleClick(QTabWidget *pages)
{
    const double share = NotesShare();
    // The Files tabs switch the lower panel between 1/3 and 1/6, the notes tabs between 5/6 and
    // 1/3. The limits lie between each pair, so a share slightly off through rounding still
    // switches: 1/3 is above 4/15 and goes to 1/6, which is below it and goes back.
    if (pages == &m_filesTabs)
        SetNotesShare(share <= 4.0 / 15 ? 1.0 / 3 : 1.0 / 6);
    else
        SetNotesShare(share < 11.0 / 15 ? 5.0 / 6 : 1.0 / 3);
}

void TDialogMain::OnViewTighten(bool top)
{
    const double share = NotesShare();
    // Each call moves the divider by a sixth of the height: from 1/2, top gives 2/3. The share is
    // held between 1/6 and 5/6, so 3/4 becomes 5/6 and neither panel is closed completely.
    SetNotesShare(top ? std::min(5.0 / 6, share + 1.0 / 6) : std::max(1.0 / 6, share - 1.0 / 6));
}

} // namespace quorbis

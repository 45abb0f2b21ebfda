// Moving through the catalogue with keys and jumps, switching tabs, and sharing the
// height of the two right-hand panels.

#include "browser/DialogMain.h"

#include "catalogue/QORBDatabase.h"
#include "shell/ErrorReport.h"
#include "shell/WaitIndicator.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>
#include <cmath>

namespace {

const char kTagUp[] = "{3E8C1A6F-B45D-4927-8E0A-C6F2D9B3A518}";
const char kTagDown[] = "{95D2B7E4-1C6A-4F83-A9E5-0B4F7C2D8E61}";
const char kTagVolume[] = "{C1F6A3D8-5E72-4B09-8D4C-7A3E9F1B6C25}";
const char kTagNavigate[] = "{6A4D9E2B-F3C8-4157-B2A6-E8D5C1F4A973}";
const char kTagSearchRow[] = "{E2B5F8C1-9A47-4D3E-86F0-1C7B4E9A2D56}";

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
        OnUpdateNotesPanel();
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == m_pcFiles.tabBar())
            OnPageControlDoubleClick(&m_pcFiles);
        else if (watched == m_pcNotes.tabBar())
            OnPageControlDoubleClick(&m_pcNotes);
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TDialogMain::HandleFolderKey(QKeyEvent *event)
{
    QStandardItem *node = FocusedNode();
    if (!node)
        return false;
    const QModelIndex index = node->index();
    if (CtrlHome(event)) {
        OnFolderVolume();
        return true;
    }
    if (!NoModifier(event))
        return false;
    switch (event->key()) {
    case Qt::Key_Left: m_folders.collapse(index); return true;
    case Qt::Key_Right: m_folders.expand(index); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_folders.setExpanded(index, !m_folders.isExpanded(index));
        return true;
    case Qt::Key_Backspace: OnFolderUp(); return true;
    default: return false;
    }
}

bool TDialogMain::HandleFilesKey(QKeyEvent *event)
{
    if (CtrlHome(event)) {
        OnFolderVolume();
        return true;
    }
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
    default: return false;
    }
}

bool TDialogMain::HandleSearchKey(QKeyEvent *event)
{
    if (NoModifier(event) && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        OnSearchDoubleClick();
        return true;
    }
    return false;
}

void TDialogMain::OnFolderUp()
{
    Guarded(kTagUp, [&] {
        QStandardItem *node = FocusedNode();
        if (!node || !node->parent())
            return;
        const std::int32_t id = node->data(TFolderTreeModel::IdRole).toInt();
        SelectNode(node->parent());
        const int row = m_filesModel.RowOfEntry(id);
        if (row >= 0) {
            m_files.setCurrentIndex(m_filesModel.index(row, 0));
            m_files.scrollTo(m_filesModel.index(row, 0));
        }
    });
}

void TDialogMain::OnFolderDown()
{
    Guarded(kTagDown, [&] {
        QStandardItem *node = FocusedNode();
        const int index = m_filesModel.RecordIndexAt(m_files.currentIndex().row());
        if (!node || !m_database || index < 0 || index >= m_fileRecords.Count())
            return;
        const TQORBFile &record = m_fileRecords.Items(index);
        if (!record.IsFolder() && !m_database->HasChildren(record.ID))
            return;
        const std::int32_t id = record.ID; // the records are refilled by the folder change
        m_folderModel.Load(node);
        m_folders.expand(node->index());
        for (int row = 0; row < node->rowCount(); ++row) {
            if (node->child(row)->data(TFolderTreeModel::IdRole).toInt() == id) {
                SelectNode(node->child(row));
                return;
            }
        }
    });
}

void TDialogMain::OnFolderVolume()
{
    Guarded(kTagVolume, [&] {
        QStandardItem *node = FocusedNode();
        if (!node || !m_database)
            return;
        const std::int32_t volume = m_database->FindVolumeRoot(node->data(TFolderTreeModel::IdRole).toInt());
        for (QStandardItem *up = node->parent(); up; up = up->parent()) {
            if (up->data(TFolderTreeModel::IdRole).toInt() == volume) {
                SelectNode(up);
                return;
            }
        }
    });
}

void TDialogMain::NavigateToEntry(std::int32_t id, bool includeSelf)
{
    Guarded(kTagNavigate, [&] {
        if (!m_database || !RootNode())
            return;
        TWaitScope wait(true);
        TQORBFileList chain;
        const int count = m_database->ReadChain(id, chain);
        QStandardItem *node = RootNode();
        m_folderModel.Load(node);
        m_folders.expand(node->index());
        for (int element = count - 1; element >= (includeSelf ? 0 : 1); --element) {
            const std::int32_t wanted = chain.Items(element).ID;
            QStandardItem *next = nullptr;
            for (int row = 0; row < node->rowCount() && !next; ++row)
                if (node->child(row)->data(TFolderTreeModel::IdRole).toInt() == wanted)
                    next = node->child(row);
            if (!next)
                break;
            node = next;
            m_folderModel.Load(node);
            m_folders.expand(node->index());
        }
        SelectNode(node);
        m_pcFiles.setCurrentIndex(0);
        m_files.clearSelection();
        if (!includeSelf && count > 0) {
            const int row = m_filesModel.RowOfEntry(id);
            if (row >= 0) {
                m_files.setFocus();
                m_files.setCurrentIndex(m_filesModel.index(row, 0));
                m_files.scrollTo(m_filesModel.index(row, 0));
            }
        }
    });
}

void TDialogMain::OnSearchDoubleClick()
{
    const int index = m_searchModel.RecordIndexAt(m_search.currentIndex().row());
    if (!CheckConsistency(index >= 0 && index < m_searchRecords.Count(), kTagSearchRow))
        return;
    NavigateToEntry(m_searchRecords.Items(index).ID, false);
}

void TDialogMain::OnViewPanel(QWidget *page)
{
    for (QTabWidget *tabs : {&m_pcFiles, &m_pcNotes}) {
        const int index = tabs->indexOf(page);
        if (index >= 0 && tabs->isTabVisible(index))
            tabs->setCurrentIndex(index);
    }
}

double TDialogMain::NotesShare() const
{
    const QList<int> sizes = m_spltProperties.sizes();
    const int total = sizes.value(0) + sizes.value(1);
    return total > 0 ? static_cast<double>(sizes.value(1)) / total : 0;
}

void TDialogMain::SetNotesShare(double share)
{
    const QList<int> sizes = m_spltProperties.sizes();
    const int total = sizes.value(0) + sizes.value(1);
    const int notes = static_cast<int>(std::lround(share * total));
    m_spltProperties.setSizes({total - notes, notes});
}

void TDialogMain::OnPageControlDoubleClick(QTabWidget *pages)
{
    const double share = NotesShare();
    if (pages == &m_pcFiles)
        SetNotesShare(share <= 4.0 / 15 ? 1.0 / 3 : 1.0 / 6);
    else
        SetNotesShare(share < 11.0 / 15 ? 5.0 / 6 : 1.0 / 3);
}

void TDialogMain::OnViewTighten(bool top)
{
    const double share = NotesShare();
    SetNotesShare(top ? std::min(5.0 / 6, share + 1.0 / 6) : std::max(1.0 / 6, share - 1.0 / 6));
}

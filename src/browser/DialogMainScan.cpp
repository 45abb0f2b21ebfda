// The main window's Add... command: the scan wizard for the focused folder.

#include "browser/DialogMain.h"

#include "scanning/gui/DialogScanner.h"
#include "shell/gui/CommandFailure.h"

namespace quorbis {

namespace {

const char kTagFolderAdd[] = "{3B7E91A4-C2D6-4F58-8A0B-D5E64C19F273}";

} // namespace

void TDialogMain::OnFolderAdd()
{
    RunCommand(kTagFolderAdd, [&] {
        const QStandardItem *node = RequireFolder();
        if (!node || !RequireWritable())
            return;
        const std::int32_t folderId = node->data(FolderTreeModel::IdRole).toInt();
        const QPersistentModelIndex index(node->index());
        std::int32_t newFolder = -1;
        if (!ExecuteScanner(m_catalogue, folderId, QString(), this, nullptr, &newFolder))
            return;
        m_catalogue.Post(CatalogueOwner::Wait::Cursor, this, [](TQORBDatabase &database) { database.Commit(); });
        // The Files tab keeps what it shows; the tree gets the new folder and moves to it.
        if (QStandardItem *reloaded = NodeAt(index))
            ReloadNode(reloaded);
        if (newFolder >= 0)
            OpenBranchTo(newFolder, true, false);
        RefreshSearchIndexLater();
    });
}

} // namespace quorbis

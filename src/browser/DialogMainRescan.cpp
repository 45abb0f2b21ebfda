// The main window's Rescan... command: a volume folder scanned again in place.

#include "browser/DialogMain.h"

#include "scanning/engine/Rescan.h"
#include "shell/gui/CommandFailure.h"
#include "scanning/gui/DialogRescan.h"
#include "scanning/gui/DialogRescanPath.h"

#include <QIcon>

namespace quorbis {

namespace {

const char kTagFolderRescan[] = "{8C3F1E92-6A4D-4B57-9E20-D17B5A3C8F64}";
const char kTagRescanPath[] = "{E15B7D43-2C98-4A6F-8B31-9F4E06C2A7D5}";

// A volume folder of the tree (a root made by a scan).
bool IsVolumeNode(const QStandardItem *node)
{
    return node && FolderTreeModel::KindOf(*node) == NodeKind::Volume;
}

} // namespace

void TDialogMain::ConnectRescanAction()
{
    QAction *rescan = Action(QStringLiteral("actFolderRescan"));
    rescan->setIcon(QIcon::fromTheme(QStringLiteral("view-refresh")));
    connect(rescan, &QAction::triggered, this, [this] { OnFolderRescan(); });
    // Only a volume folder has a folder on disk to scan again.
    const auto update = [this, rescan] { rescan->setEnabled(IsVolumeNode(FocusedNode())); };
    connect(m_folders.selectionModel(), &QItemSelectionModel::currentChanged, this, update);
    connect(&m_folderModel, &QAbstractItemModel::modelReset, this, update);
    update();
}

void TDialogMain::OnFolderRescan()
{
    RunCommand(kTagFolderRescan, [&] {
        const QStandardItem *node = RequireFolder();
        if (!node || !RequireWritable())
            return;
        if (!IsVolumeNode(node)) {
            ShowMessage(QStringLiteral("msgRescanNotVolume"));
            return;
        }
        const std::int32_t rootId = node->data(FolderTreeModel::IdRole).toInt();
        const QPersistentModelIndex index(node->index());
        m_catalogue.Request<QString>(
            CatalogueOwner::Wait::Cursor, this,
            [rootId](TQORBDatabase &database) { return Rescan::RecordedPath(database, rootId); },
            CatalogueOwner::IfDone([this, rootId, index](const QString &recorded) {
                RunCommand(kTagRescanPath, [&] { RescanVolume(rootId, index, recorded); });
            }));
    });
}

void TDialogMain::RescanVolume(std::int32_t rootId, const QPersistentModelIndex &index, const QString &recorded)
{
    if (!FreeSpaceConfirmed())
        return;
    const QString path = DialogRescanPath::Execute(recorded, this);
    if (path.isEmpty())
        return;
    DialogRescan::Execute(m_catalogue, rootId, path, this);
    // A stopped rescan keeps what it did, as the other tools do.
    m_catalogue.Post(CatalogueOwner::Wait::Cursor, this, [](TQORBDatabase &database) { database.Commit(); });
    if (QStandardItem *volume = NodeAt(index)) {
        ReloadNode(volume);
        OpenBranchTo(rootId, true, false);
        FillFilesPanel(rootId);
    }
}

} // namespace quorbis

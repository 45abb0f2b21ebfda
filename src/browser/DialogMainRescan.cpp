// The main window's Rescan... and Verify... commands: a volume folder scanned again in
// place, or read again and compared with the catalogue.

#include "browser/DialogMain.h"

#include "scanning/engine/Rescan.h"
#include "scanning/gui/DialogRescan.h"
#include "scanning/gui/DialogRescanPath.h"
#include "scanning/gui/DialogVerify.h"
#include "shell/gui/CommandFailure.h"

#include <QIcon>

namespace quorbis {

namespace {

const char kTagFolderRescan[] = "{8C3F1E92-6A4D-4B57-9E20-D17B5A3C8F64}";
const char kTagFolderVerify[] = "{29E4B7D0-C3A8-4F16-8B5E-71D0F2A94C63}";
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
    QAction *verify = Action(QStringLiteral("actFolderVerify"));
    connect(verify, &QAction::triggered, this, [this] { OnFolderVerify(); });
    // Only a volume folder has a folder on disk to scan again or check.
    const auto update = [this, rescan, verify] {
        rescan->setEnabled(IsVolumeNode(FocusedNode()));
        verify->setEnabled(IsVolumeNode(FocusedNode()));
    };
    connect(m_folders.selectionModel(), &QItemSelectionModel::currentChanged, this, update);
    connect(&m_folderModel, &QAbstractItemModel::modelReset, this, update);
    update();
}

const QStandardItem *TDialogMain::RequireWritableVolume()
{
    const QStandardItem *node = RequireFolder();
    if (!node || !RequireWritable())
        return nullptr;
    if (!IsVolumeNode(node)) {
        ShowMessage(QStringLiteral("msgRescanNotVolume"));
        return nullptr;
    }
    return node;
}

void TDialogMain::OnFolderRescan()
{
    RunCommand(kTagFolderRescan, [&] {
        const QStandardItem *node = RequireWritableVolume();
        if (!node)
            return;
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

void TDialogMain::OnFolderVerify()
{
    RunCommand(kTagFolderVerify, [&] {
        // The check writes the volume's health record, never an entry.
        const QStandardItem *node = RequireWritableVolume();
        if (node)
            DialogVerify::Execute(m_catalogue, node->data(FolderTreeModel::IdRole).toInt(), this);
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
    RefreshSearchIndexLater();
}

} // namespace quorbis

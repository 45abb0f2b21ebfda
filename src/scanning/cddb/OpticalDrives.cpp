/*
 * Builds the list of optical drives from the sr* folders under sysfs, adding to each its model
 * text, its mount point and the kind of disc it holds. The disc kind comes from two ioctls in
 * turn, the drive's status and then the disc's. A detail that cannot be read leaves its field
 * empty or Unknown, and the drive is still listed.
 */
#include "scanning/cddb/OpticalDrives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace quorbis {

namespace {

QString MountPointOf(const QString &device)
{
    const QString canonical = QFileInfo(device).canonicalFilePath();
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        const QString mounted = QString::fromUtf8(volume.device());
        // The plain comparison comes first, so a device that no longer resolves can still match;
        // the canonical one catches links. The first matching volume wins.
        if (mounted == device || (!canonical.isEmpty() && QFileInfo(mounted).canonicalFilePath() == canonical))
            return volume.rootPath();
    }
    return {};
}

QString ModelOf(const QString &blockFolder)
{
    QFile model(blockFolder + QStringLiteral("/device/model"));
    if (!model.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(model.read(256)).simplified();
}

} // namespace

DiscKind DiscKindOf(const QString &device)
{
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return DiscKind::Unknown;
    DiscKind kind = DiscKind::Unknown;
    // Only a drive that reports a disc is asked for its type. A drive that is not ready, or a
    // failed ioctl (-1), matches no case and stays Unknown.
    const int drive = ::ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT);
    if (drive == CDS_NO_DISC || drive == CDS_TRAY_OPEN) {
        kind = DiscKind::None;
    } else if (drive == CDS_DISC_OK) {
        switch (::ioctl(fd, CDROM_DISC_STATUS, 0)) {
        case CDS_AUDIO: kind = DiscKind::Audio; break;
        case CDS_MIXED: kind = DiscKind::Mixed; break;
        case CDS_DATA_1:
        case CDS_DATA_2:
        case CDS_XA_2_1:
        case CDS_XA_2_2: kind = DiscKind::Data; break;
        case CDS_NO_INFO: kind = DiscKind::None; break;
        default: break;
        }
    }
    ::close(fd);
    return kind;
}

std::vector<OpticalDrive> ListOpticalDrives(const QString &sysRoot, const QString &devRoot)
{
    std::vector<OpticalDrive> drives;
    const QDir block(sysRoot + QStringLiteral("/block"));
    for (const QString &name : block.entryList({QStringLiteral("sr*")}, QDir::Dirs | QDir::System, QDir::Name)) {
        OpticalDrive drive;
        drive.Device = devRoot + QLatin1Char('/') + name;
        drive.Model = ModelOf(block.filePath(name));
        drive.MountPoint = MountPointOf(drive.Device);
        drive.Disc = DiscKindOf(drive.Device);
        drives.push_back(drive);
    }
    return drives;
}

} // namespace quorbis

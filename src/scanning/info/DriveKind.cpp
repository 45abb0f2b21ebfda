/*
 * Answers questions about the drive under a path from its mount and the kernel's /sys tree.
 * DiskOfPath turns the path into a disk name such as "sda", and the three drive tests build on
 * that name; IsVolumeRoot compares paths instead.
 */
#include "scanning/info/DriveKind.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

namespace quorbis {

QString DiskOfPath(const QString &path)
{
    const QStorageInfo storage(path);
    const QString device = QString::fromUtf8(storage.device());
    if (!storage.isValid() || !device.startsWith(QStringLiteral("/dev/")))
        return {};
    // The canonical path resolves device links, so a /dev/mapper name becomes the kernel's own,
    // such as dm-0.
    const QString name = QFileInfo(QFileInfo(device).canonicalFilePath()).fileName();
    // For a partition this resolves to a folder ending in sda/sda1, whose parent names the disk:
    // sda.
    const QString sysPath = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
    if (sysPath.isEmpty())
        return {};
    // A partition's folder lies inside its disk's folder.
    if (QFileInfo::exists(sysPath + QStringLiteral("/partition")))
        return QFileInfo(QFileInfo(sysPath).path()).fileName();
    return name;
}

bool IsOpticalDrive(const QString &path)
{
    return DiskOfPath(path).startsWith(QStringLiteral("sr"));
}

bool IsRemovableDrive(const QString &path)
{
    const QString disk = DiskOfPath(path);
    if (disk.isEmpty())
        return false;
    if (disk.startsWith(QStringLiteral("sr")))
        return true;
    // A flag file that cannot be opened counts as not removable.
    QFile flag(QStringLiteral("/sys/block/%1/removable").arg(disk));
    return flag.open(QIODevice::ReadOnly) && flag.read(1) == "1";
}

bool ReadsOneAtATime(const QString &path)
{
    const QString disk = DiskOfPath(path);
    if (disk.isEmpty())
        return false; // no block device: memory, a network share
    if (disk.startsWith(QStringLiteral("sr")))
        return true;
    QFile flag(QStringLiteral("/sys/block/%1/queue/rotational").arg(disk));
    return flag.open(QIODevice::ReadOnly) && flag.read(1) == "1";
}

bool IsVolumeRoot(const QString &folder)
{
    // Empty for a folder that does not exist, which is then no volume root.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return !canonical.isEmpty() && QDir::cleanPath(QStorageInfo(folder).rootPath()) == canonical;
}

} // namespace quorbis

#pragma once
// What kind of drive holds a path, from the mount's block device in /sys/block:
// optical drives (sr*) and drives the kernel marks removable.

#include <QString>

namespace quorbis {

// The block device's name of the disk (not the partition) holding path, "" when the
// path lies on no block device (tmpfs, overlay, network).
QString DiskOfPath(const QString &path);
bool IsOpticalDrive(const QString &path);
// Removable or optical: the drives whose files get the read-through check.
bool IsRemovableDrive(const QString &path);
// Optical, or a disk the kernel marks rotational (/sys/block/<disk>/queue/rotational):
// drives that read one file after another far faster than several side by side.
bool ReadsOneAtATime(const QString &path);
// True when folder is the root folder of its mounted volume.
bool IsVolumeRoot(const QString &folder);

} // namespace quorbis

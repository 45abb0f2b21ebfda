#pragma once
// The machine's optical drives and what disc each holds, for the scan wizard to offer:
// an audio CD has no file system to mount, so its drive's device is what is scanned;
// a data disc is scanned at its mount point.

#include <QString>
#include <vector>

namespace quorbis {

enum class DiscKind { None, Audio, Data, Mixed, Unknown };

struct OpticalDrive {
    QString Device;     // "/dev/sr0"
    QString Model;      // as the drive names itself, may be ""
    QString MountPoint; // "" when nothing of it is mounted
    DiscKind Disc = DiscKind::Unknown;
};

// The optical drives (block devices sr*) listed under sysRoot's block folder, their
// devices under devRoot, by name. Reads each drive's status, which may take a moment
// with a disc spinning up: call it off the user-interface thread.
std::vector<OpticalDrive> ListOpticalDrives(const QString &sysRoot = QStringLiteral("/sys"),
                                            const QString &devRoot = QStringLiteral("/dev"));
// What the drive holds, asked without waiting for a closing tray; Unknown when the
// device cannot be opened or asked.
DiscKind DiscKindOf(const QString &device);

} // namespace quorbis

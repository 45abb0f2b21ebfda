/*
 * Derives a short volume serial from the ID of a file system. A path is resolved to its device,
 * the ID is read from the device by libblkid or, failing that, taken from the name of the matching
 * udev link, and its last hexadecimal digits form the serial. An empty string passes through these
 * steps as "not known".
 */
#include "scanning/info/VolumeSerial.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <blkid/blkid.h>
#include <memory>

namespace quorbis {

namespace {

struct ProbeFree {
    void operator()(blkid_struct_probe *probe) const { blkid_free_probe(probe); }
};

// Probing needs read access to the device; the udev links do not.
QString IdFromProbe(const QString &device)
{
    const std::unique_ptr<blkid_struct_probe, ProbeFree> probe(
        blkid_new_probe_from_filename(QFile::encodeName(device).constData()));
    if (!probe)
        return {};
    blkid_probe_enable_superblocks(probe.get(), 1);
    blkid_probe_set_superblocks_flags(probe.get(), BLKID_SUBLKS_UUID);
    const char *value = nullptr;
    if (blkid_do_safeprobe(probe.get()) != 0 || blkid_probe_lookup_value(probe.get(), "UUID", &value, nullptr) != 0 ||
        !value)
        return {};
    // The value belongs to the probe, so it is copied before the probe is freed on return.
    return QString::fromUtf8(value);
}

QString IdFromLinks(const QString &device)
{
    const QString target = QFileInfo(device).canonicalFilePath();
    const QDir links(QStringLiteral("/dev/disk/by-uuid"));
    // Links to device nodes are listed only with QDir::System. Both sides are compared as resolved
    // paths, and an empty target is excluded because a dangling link resolves to an empty path as
    // well.
    for (const QFileInfo &link : links.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (!target.isEmpty() && link.canonicalFilePath() == target)
            return link.fileName();
    return {};
}

} // namespace

QString VolumeId(const QString &device)
{
    // Sources such as "tmpfs" or a network share are no block devices and have no ID to read.
    if (!device.startsWith(QStringLiteral("/dev/")))
        return {};
    const QString id = IdFromProbe(device);
    return id.isEmpty() ? IdFromLinks(device) : id;
}

QString VolumeSerialText(const QString &id)
{
    QString digits;
    for (const QChar c : id)
        if (c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
            digits += c.toUpper();
    if (digits.isEmpty())
        return {};
    // Example: "0123456789ABCDEF" gives "89ABCDEF", and a short "1A2B" is filled up to "00001A2B".
    return digits.right(8).rightJustified(8, QLatin1Char('0'));
}

QString VolumeSerialOf(const QString &path)
{
    const QStorageInfo storage(path);
    if (!storage.isValid() || !storage.isReady())
        return {};
    return VolumeSerialText(VolumeId(QString::fromUtf8(storage.device())));
}

} // namespace quorbis

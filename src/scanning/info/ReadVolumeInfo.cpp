/*
 * Marks a catalogue root entry as a volume and records its path, serial, name and file system. The
 * path gets a closing slash and is stored before the storage is queried, so it remains even when
 * the volume is not ready.
 */
#include "scanning/info/FileInfoReaders.h"

#include "scanning/info/VolumeSerial.h"

#include <QStorageInfo>

namespace quorbis {

void ReadVolumeInfo(const QString &folderPath, TQORBFile &rootEntry)
{
    rootEntry.Attributes |= faVolume | faDirectory;
    rootEntry.AddProperty(QStringLiteral("PATH"),
                          folderPath.endsWith(QLatin1Char('/')) ? folderPath : folderPath + QLatin1Char('/'));
    const QStorageInfo storage(folderPath);
    if (!storage.isValid() || !storage.isReady())
        return;
    rootEntry.AddProperty(QStringLiteral("ID"), VolumeSerialOf(folderPath));
    rootEntry.AddProperty(QStringLiteral("Volume name"), storage.name());
    rootEntry.AddProperty(QStringLiteral("File system"), QString::fromUtf8(storage.fileSystemType()));
}

} // namespace quorbis

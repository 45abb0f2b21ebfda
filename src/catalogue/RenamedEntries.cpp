/*
 * Keeps an entry's name on the disk as a named value while its row carries the user's caption.
 * Rename has Record settle that value first, then writes the new caption to the row. DiskName
 * reads the value back, and ReadAll runs it over the marked IDs to build a map.
 */
#include "catalogue/RenamedEntries.h"

#include "catalogue/MarkedValueIds.h"

namespace quorbis {

namespace {

const QString kPrefix = QStringLiteral("Renamed.");
const QString kDisk = QStringLiteral("disk");

// "Renamed." and ten digits fit TBL_SYSTEM's 20-character ID.
QString ValueName(std::int32_t id)
{
    return kPrefix + QString::number(id);
}

bool InsideVolume(TQORBDatabase &database, const TQORBFile &file)
{
    return (file.Attributes & faVolume) == 0 && database.FindVolumeRoot(file.ID) >= 0;
}

} // namespace

void RenamedEntries::Rename(TQORBDatabase &database, TQORBFile &file, const QString &caption)
{
    // Must come before the assignment below, since Record compares and stores the old file.Name.
    Record(database, file, caption);
    file.Name = caption;
    database.WriteEntry(file);
}

void RenamedEntries::Record(TQORBDatabase &database, const TQORBFile &file, const QString &caption)
{
    if (caption == file.Name || !InsideVolume(database, file))
        return;
    const QString disk = DiskName(database, file.ID);
    // With A renamed to B, A is stored; B to C finds A and leaves it; C to A clears it.
    if (disk.isEmpty()) {
        const QByteArray name = file.Name.toUtf8();
        database.WriteValue(ValueName(file.ID), &name, kDisk);
    } else if (disk == caption) {
        database.WriteValue(ValueName(file.ID), nullptr, QString()); // its own name again
    }
}

QString RenamedEntries::DiskName(TQORBDatabase &database, std::int32_t id)
{
    QByteArray name;
    if (database.ReadValue(ValueName(id), &name) != kDisk)
        return {};
    return QString::fromUtf8(name);
}

std::unordered_map<std::int32_t, QString> RenamedEntries::ReadAll(TQORBDatabase &database)
{
    std::unordered_map<std::int32_t, QString> renamed;
    for (const std::int32_t id : ReadMarkedValueIds(database, kPrefix, kDisk)) {
        const QString disk = DiskName(database, id);
        if (!disk.isEmpty())
            renamed.emplace(id, disk);
    }
    return renamed;
}

} // namespace quorbis

#include "catalogue/RenamedEntries.h"

#include "catalogue/QORBContext.h"
#include "catalogue/QORBStatement.h"
#include "shell/ErrorReport.h"

#include <vector>

namespace quorbis {

namespace {

const char kTagReadAllOpen[] = "{6C0E3B94-2F71-4A8D-B5E6-91D47A2C08F3}";
const char kTagReadAllPrepare[] = "{A83F15D2-7C4B-4E69-9012-5BE8D36F4A17}";
const char kTagReadAllExecute[] = "{3D9B72E6-48A1-4F0C-A7D5-C26E1B94F803}";
const char kTagReadAllFetch[] = "{F15A08C3-9E6D-4B27-83A4-7D0C5E2B916A}";

const QString kPrefix = QStringLiteral("Renamed.");
const QString kDisk = QStringLiteral("disk");
const char kReadAllSql[] = "SELECT ID FROM TBL_SYSTEM WHERE ID STARTING WITH 'Renamed.' AND ValueStr = 'disk'";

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
    Record(database, file, caption);
    file.Name = caption;
    database.WriteEntry(file);
}

void RenamedEntries::Record(TQORBDatabase &database, const TQORBFile &file, const QString &caption)
{
    if (caption == file.Name || !InsideVolume(database, file))
        return;
    const QString disk = DiskName(database, file.ID);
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
    TQORBContext *context = database.Context();
    if (!CheckConsistency(context != nullptr, kTagReadAllOpen))
        return renamed;
    std::vector<std::int32_t> ids;
    {
        QORBStatement read;
        if (!read.Prepare(context->Database(), context->Transaction(), kReadAllSql, kTagReadAllPrepare)
            || !read.Execute(context->Transaction(), kTagReadAllExecute))
            return renamed;
        while (read.Fetch(kTagReadAllFetch)) {
            bool isNumber = false;
            const std::int32_t id = QString::fromUtf8(read.Text(0)).mid(kPrefix.size()).toInt(&isNumber);
            if (isNumber)
                ids.push_back(id);
        }
    }
    for (const std::int32_t id : ids) {
        const QString disk = DiskName(database, id);
        if (!disk.isEmpty())
            renamed.emplace(id, disk);
    }
    return renamed;
}

} // namespace quorbis

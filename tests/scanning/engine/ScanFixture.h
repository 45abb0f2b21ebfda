#pragma once
// What the scanner tests share: a fresh catalogue, a root entry to scan under, and
// readers of what a scan left in the catalogue.

#include "catalogue/QORBDatabase.h"
#include "scanning/ScanningParams.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>

namespace quorbis {

namespace ScanFixture {

// A new empty catalogue, open.
std::unique_ptr<TQORBDatabase> NewCatalogue(const QString &name);

// One catalogued entry as the scan stored it.
struct StoredEntry {
    std::int32_t ID = -1;
    std::uint32_t Attributes = 0;
    std::int64_t FileSize = 0;
    DateTime Modified = 0;
    QString Properties;
    char AttachType = 0;
    bool IsFolder() const { return (Attributes & 0x10) != 0; }
};

// Every entry below id by its path relative to it ("sub/a.txt"); folders too.
std::map<QString, StoredEntry> Catalogued(TQORBDatabase &database, std::int32_t id);
QStringList Paths(const std::map<QString, StoredEntry> &entries);

// Every row of TBL_ENTRIES, every column, NULLs marked, ordered by ID.
QStringList DumpRows(TQORBDatabase &database);

// Fills params for a walk of folder below a new top-level entry; returns its ID.
std::int32_t PrepareWalk(TQORBDatabase &database, TScanningParams &params, const QString &folder);

// Sets a file's modification (and access) time, seconds since 1970 UTC.
void SetFileTime(const QString &path, std::int64_t seconds);

} // namespace ScanFixture

} // namespace quorbis

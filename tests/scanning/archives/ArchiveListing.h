#pragma once
// Lists an archive through the extractor into an in-memory tree, flattened to
// one row per entry with its path inside the archive.

#include "scanning/ScanningParams.h"
#include "scanning/archives/ArchiveInfo.h"
#include "scanning/archives/ArchiveTree.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace quorbis {

namespace ArchiveTesting {

struct ListedMember {
    QString Path; // parts joined by "/"
    std::uint32_t Attributes = 0;
    std::int64_t Size = 0;
    QString Modified; // "yyyy-MM-dd HH:mm:ss", "" for 0
    QString Comment;
};

struct Listing {
    std::vector<ListedMember> Entries; // depth first, in the order they were made
    int FilesScanned = 0;

    std::vector<ListedMember> Files() const;
    const ListedMember *Find(const QString &path) const;
};

Listing ListArchiveFile(const QString &fileName, bool interrupted = false);
// Writes bytes to a file of that name in a fresh folder and lists it.
Listing ListArchiveBytes(const QString &name, const QByteArray &bytes);
// Maps the archive, cuts the file to cutTo bytes, then lists it from the map: a
// file that shrinks while it is read.
Listing ListArchiveCutAfterMapping(const QString &fileName, qint64 cutTo);

// Little-endian number of width bytes.
QByteArray Le(std::uint64_t value, int width);
// A DOS date-time value.
std::uint32_t Dos(int year, int month, int day, int hour, int minute, int second);

struct ZipMember {
    QByteArray Name;
    QByteArray Data;
    std::uint16_t Flags = 0;
    std::uint32_t External = 0x20;
    std::uint32_t DateTime = 0;
};
// A stored ZIP: local headers with data, central directory, end record.
QByteArray ZipBytes(const std::vector<ZipMember> &members);

} // namespace ArchiveTesting

} // namespace quorbis

#pragma once
// Turns archive members into entries below the archive's entry: cleans each name,
// creates the folders of its path once (paths compared without regard to case, so
// Dir\a.txt and DIR\b.txt share one folder) and writes the member's entry.

#include "scanning/archives/ArchiveFile.h"

#include <QHash>
#include <QString>
#include <cstdint>

namespace quorbis {

class ArchiveEntryStore;

class ArchiveMemberWriter {
public:
    ArchiveMemberWriter(ArchiveEntryStore &store, std::int32_t archiveId)
        : m_store(store), m_archiveId(archiveId)
    {
    }

    void Write(const TArchiveFile &member);

    // "/" becomes "\" and the characters a file name may not hold become "_".
    static QString CleanName(const QString &name);

private:
    // The entry of the folder path (parts joined by "\"), made where missing; the
    // archive's entry for an empty path. -1 when an entry could not be made.
    std::int32_t EnsureFolder(const QString &path);
    std::int32_t MakeFolder(std::int32_t parentId, const QString &name);
    void WriteFile(const TArchiveFile &member, const QString &name);
    void WriteFolder(const TArchiveFile &member, const QString &name);

    ArchiveEntryStore &m_store;
    std::int32_t m_archiveId;
    QHash<QString, std::int32_t> m_folders; // parent ID, separator, case-folded name -> entry ID
};

} // namespace quorbis

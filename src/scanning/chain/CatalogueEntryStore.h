/*
 * Lets code that knows only ArchiveEntryStore put members into a TQORBDatabase.
 */
#pragma once
// Archive members written into an open catalogue.

#include "scanning/archives/ArchiveEntryStore.h"

namespace quorbis {

class TQORBDatabase;

class CatalogueEntryStore final : public ArchiveEntryStore {
public:
    // Only a reference is kept, so the database must outlive the store.
    explicit CatalogueEntryStore(TQORBDatabase &database) : m_database(database) {}
    std::int32_t InsertEntry(TQORBFile &file) override;
    bool ReadEntry(TQORBFile &file) override;
    void WriteEntry(const TQORBFile &file) override;

private:
    TQORBDatabase &m_database;
};

} // namespace quorbis

/*
 * Forwards entry storage to the catalogue database, where an entry's record and its notes are
 * separate calls that are made together here.
 */
#include "scanning/archives/CatalogueEntryStore.h"

#include "catalogue/QORBDatabase.h"

namespace quorbis {

std::int32_t CatalogueEntryStore::CreateEntry(std::int32_t parentId)
{
    return m_database.CreateEntry(parentId);
}

bool CatalogueEntryStore::ReadEntry(TQORBFile &file)
{
    // Notes are read only once the entry itself was found.
    return m_database.ReadEntry(file) && m_database.ReadNotes(file);
}

void CatalogueEntryStore::WriteEntry(const TQORBFile &file)
{
    m_database.WriteEntry(file);
    m_database.WriteNotes(file);
}

} // namespace quorbis

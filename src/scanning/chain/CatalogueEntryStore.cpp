/*
 * Passes archive members straight to the catalogue database, keeping each member's row and notes
 * in step.
 */
#include "scanning/chain/CatalogueEntryStore.h"

#include "catalogue/QORBDatabase.h"

namespace quorbis {

namespace {

// CreateEntry, WriteNotes and WriteEntry of one member.
constexpr int kInsertOperations = 3;

} // namespace

std::int32_t CatalogueEntryStore::InsertEntry(TQORBFile &file)
{
    m_database.KeepTogether(kInsertOperations);
    // The row comes first because its ID goes into file for both writes; a negative ID skips them
    // and is returned as the failure.
    file.ID = m_database.CreateEntry(file.ParentID);
    if (file.ID >= 0) {
        m_database.WriteNotes(file);
        m_database.WriteEntry(file);
    }
    return file.ID;
}

bool CatalogueEntryStore::ReadEntry(TQORBFile &file)
{
    return m_database.ReadEntry(file) && m_database.ReadNotes(file);
}

void CatalogueEntryStore::WriteEntry(const TQORBFile &file)
{
    m_database.WriteEntry(file);
    m_database.WriteNotes(file);
}

} // namespace quorbis

/*
 * Writes recorded batches into a store, translating IDs through m_folders on the way. One object
 * must serve all batches of an archive, since later members name folders from earlier ones.
 */
#include "scanning/chain/MemberReplay.h"

namespace quorbis {

void MemberReplay::Replay(MemberBatch &batch)
{
    if (m_store == nullptr)
        return;
    for (MemberOperation &operation : batch) {
        if (operation.Insert)
            Insert(*operation.Entry);
        else
            Rewrite(*operation.Entry);
    }
}

std::int32_t MemberReplay::StoreId(std::int32_t recordedId) const
{
    if (recordedId == m_recordedArchiveId)
        return m_archiveId;
    const auto found = m_folders.find(recordedId);
    return found == m_folders.end() ? -1 : found->second;
}

void MemberReplay::Insert(TQORBFile &entry)
{
    // Saved first, because entry.ID holds the store's number after the insert.
    const std::int32_t recordedId = entry.ID;
    entry.ParentID = StoreId(entry.ParentID);
    // A folder dropped here never enters m_folders, so everything below it is dropped in turn.
    if (entry.ParentID < 0)
        return; // its folder could not be made
    // Only folders ever hold later members.
    if (m_store->InsertEntry(entry) >= 0 && entry.IsFolder())
        m_folders[recordedId] = entry.ID;
}

void MemberReplay::Rewrite(TQORBFile &entry)
{
    entry.ID = StoreId(entry.ID);
    entry.ParentID = StoreId(entry.ParentID);
    // The archive's own row is never rewritten from here.
    if (entry.ID >= 0 && entry.ID != m_archiveId)
        m_store->WriteEntry(entry);
}

} // namespace quorbis

#pragma once
// The catalogue's side of a MemberRecorder: writes the recorded members into a store
// in the order they were recorded, each folder's recorded ID turned into the ID the
// store gave it, so that the rows and IDs come out as if the members had been
// written into the store directly.

#include "scanning/chain/MemberRecorder.h"

#include <unordered_map>

namespace quorbis {

class MemberReplay {
public:
    // store null: the members are dropped (a walk without a catalogue or store).
    // recordedArchiveId is the archive's ID as the recorder knew it, when the chain
    // ran before the archive's row existed.
    MemberReplay(ArchiveEntryStore *store, std::int32_t archiveId)
        : MemberReplay(store, archiveId, archiveId)
    {
    }
    MemberReplay(ArchiveEntryStore *store, std::int32_t archiveId, std::int32_t recordedArchiveId)
        : m_store(store), m_archiveId(archiveId), m_recordedArchiveId(recordedArchiveId)
    {
    }

    void Replay(MemberBatch &batch);

private:
    // The store's ID of a recorded one; -1 when it was never made.
    std::int32_t StoreId(std::int32_t recordedId) const;
    void Insert(TQORBFile &entry);
    void Rewrite(TQORBFile &entry);

    ArchiveEntryStore *m_store;
    std::int32_t m_archiveId;
    std::int32_t m_recordedArchiveId;
    std::unordered_map<std::int32_t, std::int32_t> m_folders; // recorded ID -> store's ID
};

} // namespace quorbis

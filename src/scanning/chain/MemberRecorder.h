#pragma once
// Archive members as a reader thread lists them, kept for the catalogue's thread to
// write: every insert and rewrite is recorded in order, numbered with IDs of the
// recorder's own, and handed over in batches of a bounded size, so that an archive of
// a million members never sits in memory whole. Only the folders stay, to be read
// back while later members are placed in them (the member writer reads nothing else).

#include "scanning/archives/ArchiveEntryStore.h"

#include <functional>
#include <unordered_map>
#include <vector>

namespace quorbis {

// One recorded write: a new entry, or a rewrite of one recorded before.
struct MemberOperation {
    bool Insert = true;
    FilePtr Entry; // ID and ParentID as the recorder numbered them
};
using MemberBatch = std::vector<MemberOperation>;

class MemberRecorder final : public ArchiveEntryStore {
public:
    static constexpr std::size_t kBatchSize = 1024;
    // handOver takes each full batch, and the rest at Finish; it returns false once
    // nobody takes them any more, and later writes are then dropped.
    MemberRecorder(std::int32_t archiveId, std::function<bool(MemberBatch &&)> handOver);

    // IDs are handed out above archiveId, so they never meet the archive's own.
    std::int32_t InsertEntry(TQORBFile &file) override;
    bool ReadEntry(TQORBFile &file) override;
    void WriteEntry(const TQORBFile &file) override;
    // Hands over what is still recorded.
    void Finish();

private:
    void Record(bool insert, const TQORBFile &file);

    std::int64_t m_nextId; // wide, so that the last ID's successor is no overflow
    std::function<bool(MemberBatch &&)> m_handOver;
    bool m_taken = true;
    MemberBatch m_batch;
    std::unordered_map<std::int32_t, FilePtr> m_folders; // by the recorder's ID
};

} // namespace quorbis

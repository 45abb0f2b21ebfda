/*
 * Numbers archive members and queues a copy of each write, so the caller may reuse its entry at
 * once. Kept folder copies answer ReadEntry and take rewrites. Once a hand-over is refused,
 * recording ends while numbering and folder reads go on. Finish must be called after the last
 * member, or a part-filled batch is lost.
 */
#include "scanning/chain/MemberRecorder.h"

#include <limits>

namespace quorbis {

MemberRecorder::MemberRecorder(std::int32_t archiveId, std::function<bool(MemberBatch &&)> handOver)
    : m_nextId(std::int64_t{archiveId} + 1), m_handOver(std::move(handOver))
{
}

std::int32_t MemberRecorder::InsertEntry(TQORBFile &file)
{
    // An archiveId of -1 starts the counter at 0, so every insert is refused; the counter stands
    // still here, so a refusal is final.
    if (m_nextId <= 0 || m_nextId > std::numeric_limits<std::int32_t>::max())
        return file.ID = -1; // numbers used up (or an archive without a row)
    file.ID = static_cast<std::int32_t>(m_nextId++);
    if (file.IsFolder()) {
        FilePtr folder = TQORBFile::Acquire();
        *folder = file;
        m_folders[file.ID] = std::move(folder);
    }
    Record(true, file);
    return file.ID;
}

bool MemberRecorder::ReadEntry(TQORBFile &file)
{
    const auto found = m_folders.find(file.ID);
    if (found == m_folders.end())
        return false;
    file = *found->second;
    return true;
}

void MemberRecorder::WriteEntry(const TQORBFile &file)
{
    // Only folders can be rewritten; other IDs are ignored.
    const auto found = m_folders.find(file.ID);
    if (found == m_folders.end())
        return;
    // The parent stays as it was made, as in the catalogue.
    const std::int32_t parentId = found->second->ParentID;
    *found->second = file;
    found->second->ParentID = parentId;
    Record(false, *found->second);
}

void MemberRecorder::Record(bool insert, const TQORBFile &file)
{
    if (!m_taken)
        return;
    MemberOperation operation;
    operation.Insert = insert;
    operation.Entry = TQORBFile::Acquire();
    *operation.Entry = file;
    m_batch.push_back(std::move(operation));
    if (m_batch.size() >= kBatchSize)
        Finish();
}

void MemberRecorder::Finish()
{
    if (m_batch.empty() || !m_taken)
        return;
    m_taken = m_handOver(std::move(m_batch));
    // The callback may have left the batch unmoved, so it is emptied here.
    m_batch.clear();
}

} // namespace quorbis

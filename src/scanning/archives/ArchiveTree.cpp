/*
 * Keeps archive entries in memory under consecutive IDs, so an ID becomes a vector index by one
 * subtraction. InsertEntry creates the stored entry, links it below its parent and fills it
 * through WriteEntry. Later reads and writes copy fields between that entry and the caller's
 * record, while Children exposes the same stored objects.
 */
#include "scanning/archives/ArchiveTree.h"

namespace quorbis {

std::int32_t ArchiveTree::InsertEntry(TQORBFile &file)
{
    // Computed before the push so that ID and index agree: with m_firstId 1 and three entries
    // stored, the ID is 4 and the index 3.
    file.ID = static_cast<std::int32_t>(m_firstId + static_cast<std::int32_t>(m_entries.size()));
    FilePtr entry = TQORBFile::Acquire(file.ID);
    entry->ParentID = file.ParentID;
    m_children[file.ParentID].push_back(entry.get());
    m_entries.push_back(std::move(entry));
    // Must follow the push into m_entries, because WriteEntry finds the entry by ID and silently
    // ignores an unknown one.
    WriteEntry(file);
    return file.ID;
}

TQORBFile *ArchiveTree::Find(std::int32_t id) const
{
    // Widened to 64 bits so the subtraction cannot overflow.
    const std::int64_t index = static_cast<std::int64_t>(id) - m_firstId;
    if (index < 0 || index >= static_cast<std::int64_t>(m_entries.size()))
        return nullptr;
    return m_entries[static_cast<std::size_t>(index)].get();
}

bool ArchiveTree::ReadEntry(TQORBFile &file)
{
    const TQORBFile *stored = Find(file.ID);
    if (!stored)
        return false;
    file.ParentID = stored->ParentID;
    file.Attributes = stored->Attributes;
    file.Created = stored->Created;
    file.Modified = stored->Modified;
    file.Accessed = stored->Accessed;
    file.FileSize = stored->FileSize;
    file.Name = stored->Name;
    file.AttachType = stored->AttachType;
    file.Comment = stored->Comment;
    file.Properties = stored->Properties;
    return true;
}

void ArchiveTree::WriteEntry(const TQORBFile &file)
{
    TQORBFile *stored = Find(file.ID);
    if (!stored)
        return;
    stored->Attributes = file.Attributes;
    stored->Created = file.Created;
    stored->Modified = file.Modified;
    stored->Accessed = file.Accessed;
    stored->FileSize = file.FileSize;
    stored->Name = file.Name;
    stored->Comment = file.Comment;
    stored->Properties = file.Properties;
}

const std::vector<const TQORBFile *> &ArchiveTree::Children(std::int32_t parentId) const
{
    // Gives childless and unknown parents a list that outlives the call, since the result is a
    // reference.
    static const std::vector<const TQORBFile *> kNone;
    const auto found = m_children.find(parentId);
    return found == m_children.end() ? kNone : found->second;
}

} // namespace quorbis

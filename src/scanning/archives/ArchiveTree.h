#pragma once
// Archive members kept in memory as a tree, for callers without a catalogue
// (qrb info prints them as nested children of the archive's entry).

#include "scanning/archives/ArchiveEntryStore.h"

#include <unordered_map>
#include <vector>

namespace quorbis {

class ArchiveTree final : public ArchiveEntryStore {
public:
    // IDs handed out start at firstId, so they never meet the archive's own ID.
    explicit ArchiveTree(std::int32_t firstId = 1) : m_firstId(firstId) {}

    std::int32_t InsertEntry(TQORBFile &file) override;
    bool ReadEntry(TQORBFile &file) override;
    void WriteEntry(const TQORBFile &file) override;

    // The entries below parentId in the order they were made; owned by the tree.
    const std::vector<const TQORBFile *> &Children(std::int32_t parentId) const;
    int Count() const { return static_cast<int>(m_entries.size()); }

private:
    TQORBFile *Find(std::int32_t id) const;

    std::int32_t m_firstId;
    std::vector<FilePtr> m_entries; // m_entries[i] has ID m_firstId + i
    // Each entry listed below its parent as it is made (a parent never changes), so
    // that walking the whole tree costs time in proportion to its size.
    std::unordered_map<std::int32_t, std::vector<const TQORBFile *>> m_children;
};

} // namespace quorbis

#pragma once
// Every entry of the catalogue read in one pass, each with its children in ID
// order, as the search's child query lists them. A branch walked from here
// costs one query instead of one per folder, which pays once the branch is a fair
// share of the catalogue.

#include "search/SearchEntries.h"

#include <cstdint>
#include <span>
#include <vector>

namespace quorbis {

class TQORBContext;

class CatalogueImage {
public:
    // A row position; the catalogue root (ID 0) has a slot after the last row.
    using RowSlot = std::uint32_t;
    static constexpr RowSlot kNoSlot = UINT32_MAX;

    // Reads every row with the columns the tests of params read. False when the
    // read failed, was stopped (params.Stopped) or the IDs are too sparse for a table
    // indexed by ID; the image is empty then.
    bool Read(TQORBContext &context, const TSearchingParams &params);

    RowSlot SlotOf(std::int32_t id) const;
    std::span<const std::uint32_t> Children(RowSlot slot) const
    {
        return std::span(m_children).subspan(m_first[slot], m_first[slot + 1] - m_first[slot]);
    }
    const SearchEntries &Entries() const { return m_entries; }

private:
    bool IndexByID();
    void IndexChildren();

    SearchEntries m_entries;
    std::vector<std::uint32_t> m_slotOfId; // kNoSlot where no row has that ID
    std::vector<std::uint32_t> m_first;    // per slot, then one past the last
    std::vector<std::uint32_t> m_children; // row positions, grouped by parent slot
};

} // namespace quorbis

#include "search/CatalogueImage.h"

#include "catalogue/QORBContext.h"
#include "catalogue/EngineStatement.h"

namespace quorbis {

namespace {

constexpr const char *kTagPrepare = "{A0538AB2-D520-4F28-B424-EA2001237B7A}";
constexpr const char *kTagExecute = "{A04F2F9C-A3B4-49E7-B842-22586AFEF753}";
constexpr const char *kTagFetch = "{CB3371C4-C627-4D29-973C-9FF26F9FA367}";

// A table indexed by ID is used while it holds at most this many slots per row.
constexpr std::size_t kSlotsPerRow = 16;
constexpr std::size_t kSlotsAlways = 1 << 20;

} // namespace

bool CatalogueImage::Read(TQORBContext &context, const TSearchingParams &params)
{
    m_entries.Clear();
    // No ORDER BY: a sort would cost more than the counting sort below.
    const QByteArray sql = "SELECT " + SearchEntries::Columns(params)
                           + " FROM TBL_ENTRIES e WHERE e.ID <> 0";
    EngineStatement read;
    if (!read.Prepare(context.Database(), context.Transaction(), sql.constData(), kTagPrepare)
        || !read.Execute(context.Transaction(), kTagExecute))
        return false;
    while (read.Fetch(kTagFetch)) {
        // A cancel is honoured inside the read too: it may take a while.
        if (params.Stopped()) {
            read.CloseCursor();
            m_entries.Clear();
            return false;
        }
        m_entries.Append(read, params.FileDate);
    }
    if (!IndexByID()) {
        m_entries.Clear();
        return false;
    }
    IndexChildren();
    return true;
}

CatalogueImage::RowSlot CatalogueImage::SlotOf(std::int32_t id) const
{
    if (id == 0)
        return static_cast<RowSlot>(m_entries.Count());
    if (id < 0 || static_cast<std::size_t>(id) >= m_slotOfId.size())
        return kNoSlot;
    return m_slotOfId[static_cast<std::size_t>(id)];
}

bool CatalogueImage::IndexByID()
{
    std::int32_t maxId = 0;
    for (const SearchEntry &entry : m_entries.Rows())
        maxId = std::max(maxId, entry.ID);
    const auto size = static_cast<std::size_t>(maxId) + 1;
    if (size > kSlotsAlways && size / kSlotsPerRow > m_entries.Count())
        return false;
    m_slotOfId.assign(size, kNoSlot);
    for (std::size_t row = 0; row < m_entries.Count(); ++row) {
        const std::int32_t id = m_entries.Row(row).ID;
        if (id > 0)
            m_slotOfId[static_cast<std::size_t>(id)] = static_cast<RowSlot>(row);
    }
    return true;
}

void CatalogueImage::IndexChildren()
{
    // A counting sort by parent slot, taking the rows by rising ID, leaves each
    // parent's children in ID order whatever order the rows were read in.
    const std::size_t slotCount = m_entries.Count() + 1;
    m_first.assign(slotCount + 1, 0);
    std::vector<RowSlot> parentSlot(m_entries.Count());
    for (std::size_t row = 0; row < m_entries.Count(); ++row) {
        parentSlot[row] = SlotOf(m_entries.Row(row).ParentID);
        if (parentSlot[row] != kNoSlot)
            ++m_first[parentSlot[row] + 1];
    }
    for (std::size_t slot = 0; slot < slotCount; ++slot)
        m_first[slot + 1] += m_first[slot];
    m_children.resize(m_first[slotCount]);
    std::vector<std::uint32_t> next(m_first.begin(), m_first.end() - 1);
    for (const RowSlot row : m_slotOfId)
        if (row != kNoSlot && parentSlot[row] != kNoSlot)
            m_children[next[parentSlot[row]]++] = row;
    for (std::size_t row = 0; row < m_entries.Count(); ++row)
        m_entries.Row(row).HasChildren = m_first[row + 1] > m_first[row];
}

} // namespace quorbis

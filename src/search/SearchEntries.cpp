/*
 * Builds the column list for a search query and stores the fetched rows compactly. Each row keeps
 * an offset and length into one shared name buffer, so rows can be sorted or moved without
 * touching the names. Columns(), the column enum and kColumnCount must agree in order and number.
 */
#include "search/SearchEntries.h"

#include "catalogue/EngineStatement.h"

#include <algorithm>

namespace quorbis {

namespace {

// Column positions of Columns().
enum : int { colID, colParentID, colName, colFileSize, colAttachType, colDate, colHasNotes };

const char *DateColumn(std::int32_t dateKind)
{
    switch (dateKind) {
    case 1: return "e.Created";
    case 2: return "e.Modified";
    case 3: return "e.Accessed";
    default: return "CAST(NULL AS TIMESTAMP)";
    }
}

} // namespace

QByteArray SearchEntries::Columns(const TSearchingParams &params)
{
    // The filter ignores a bound of 0, so with both at 0 the size is not read.
    const bool size = params.FileSize > 0 && (params.FileSizeFrom > 0 || params.FileSizeUpto > 0);
    // A content search needs the type as well, to know whether an entry has a cached text.
    const bool attach = params.AttachType != saAny || params.ContentGiven;
    return QByteArray("e.ID, e.ParentID, e.Name, ")
           + (size ? "e.FileSize, " : "CAST(NULL AS BIGINT), ")
           + (attach ? "e.AttachType, " : "CAST(NULL AS CHAR(1)), ") + DateColumn(params.FileDate)
           // Most entries have no notes: their reads are spared.
           + (params.ContentGiven ? ", IIF(e.Comment IS NULL AND e.Properties IS NULL, 0, 1)"
                                  : ", CAST(NULL AS INTEGER)");
}

void SearchEntries::Append(const EngineStatement &row, std::int32_t dateKind)
{
    SearchEntry entry;
    entry.ID = row.Long(colID);
    entry.ParentID = row.Long(colParentID);
    entry.FileSize = row.Int64(colFileSize);
    entry.AttachType = row.Char(colAttachType);
    // Decoding a date costs more than the rest of the row: only when it is tested.
    if (dateKind > 0)
        entry.Date = row.Timestamp(colDate);
    // NULL means the notes were not asked about and counts as having them; only an explicit 0
    // rules them out.
    entry.HasNotes = row.IsNull(colHasNotes) || row.Long(colHasNotes) != 0;
    Append(entry, row.Text(colName));
}

void SearchEntries::Append(const SearchEntry &entry, QByteArrayView name)
{
    SearchEntry &added = m_rows.emplace_back(entry);
    // Taken before the name is added: with 10 bytes held, a name of 5 gets start 10 and the next
    // one 15.
    added.NameStart = static_cast<std::uint32_t>(m_names.size());
    added.NameLength = static_cast<std::uint32_t>(name.size());
    m_names += name;
}

void SearchEntries::SortByID()
{
    std::sort(m_rows.begin(), m_rows.end(),
              [](const SearchEntry &a, const SearchEntry &b) { return a.ID < b.ID; });
}

void SearchEntries::Clear()
{
    // Both go together, since the offsets mean nothing without their buffer.
    m_rows.clear();
    m_names.clear();
}

} // namespace quorbis

/*
 * Swaps, edits and looks up one folder's records and subfolder totals, signalling each change once
 * it is made; a swap is also signalled beforehand, while the old records still stand.
 */
#include "browser/FolderContents.h"

namespace quorbis {

std::int32_t FolderContents::IdAt(int index) const
{
    return index >= 0 && index < m_records.Count() ? m_records.Items(index).ID : -1;
}

void FolderContents::Replace(TQORBFileList records)
{
    emit AboutToReplace();
    m_records = std::move(records);
    // Cleared before Replaced, because a Files list sorted by size reads totals in its slot.
    m_totals.clear();
    emit Replaced();
}

void FolderContents::Clear()
{
    Replace({});
}

bool FolderContents::UpdateEntry(const TQORBFile &fresh)
{
    for (int index = 0; index < m_records.Count(); ++index) {
        TQORBFile &shown = m_records.Items(index);
        if (shown.ID != fresh.ID)
            continue;
        // The assignment below overwrites the whole record, note included.
        const QString note = shown.SearchNote;
        shown = fresh;
        shown.SearchNote = note;
        emit RecordChanged(index);
        return true;
    }
    return false;
}

void FolderContents::SetTotals(FolderTotalMap totals)
{
    m_totals = std::move(totals);
    emit TotalsChanged();
}

const FolderTotal *FolderContents::TotalOf(std::int32_t id) const
{
    const auto found = m_totals.find(id);
    return found == m_totals.end() ? nullptr : &found->second;
}

} // namespace quorbis

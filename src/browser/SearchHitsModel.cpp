#include "browser/SearchHitsModel.h"

namespace quorbis {

SearchHitsModel::SearchHitsModel(QObject *parent) : EntryListModel(Kind::Search, m_hits, parent) {}

void SearchHitsModel::ClearHits()
{
    beginResetModel();
    Rows().clear();
    m_folders.clear();
    m_hits.Clear();
    endResetModel();
}

void SearchHitsModel::AddHit(FilePtr hit, const QString &folder)
{
    const int row = rowCount();
    beginInsertRows({}, row, row);
    m_hits.Add(std::move(hit));
    m_folders.push_back(folder);
    Rows().push_back(m_hits.Count() - 1);
    endInsertRows();
}

void SearchHitsModel::HitsEnded()
{
    sort(SortColumn(), SortOrder());
}

QString SearchHitsModel::FolderOf(int recordIndex) const
{
    const auto index = static_cast<std::size_t>(recordIndex);
    return recordIndex >= 0 && index < m_folders.size() ? m_folders[index] : QString();
}

void SearchHitsModel::RemoveEntries(const std::set<std::int32_t> &ids)
{
    // The records go too, and the rows' indexes follow.
    beginResetModel();
    std::vector<FilePtr> records(static_cast<std::size_t>(m_hits.Count()));
    for (int i = m_hits.Count() - 1; i >= 0; --i) // from the back: each take is cheap
        records[static_cast<std::size_t>(i)] = m_hits.Take(i);
    std::vector<int> newIndex(records.size(), -1);
    std::vector<QString> keptFolders;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (ids.count(records[i]->ID))
            continue;
        newIndex[i] = m_hits.Count();
        keptFolders.push_back(FolderOf(static_cast<int>(i)));
        m_hits.Add(std::move(records[i]));
    }
    std::vector<int> rows;
    for (const int index : Rows())
        if (newIndex[static_cast<std::size_t>(index)] >= 0)
            rows.push_back(newIndex[static_cast<std::size_t>(index)]);
    m_folders = std::move(keptFolders);
    Rows() = std::move(rows);
    endResetModel();
}

void SearchHitsModel::UpdateEntry(const TQORBFile &fresh)
{
    const int row = RowOfEntry(fresh.ID);
    if (row < 0)
        return;
    TQORBFile &shown = m_hits.Items(RecordIndexAt(row));
    const QString note = shown.SearchNote;
    shown = fresh;
    shown.SearchNote = note;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

} // namespace quorbis

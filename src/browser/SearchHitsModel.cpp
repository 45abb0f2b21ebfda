/*
 * Holds search hits as records, with their folders and catalogues in two parallel lists under the
 * same record index; the base's rows hold these indexes in display order. Hits are appended one by
 * one and sorted once, when the search ends. An empty catalogue name stands for the open
 * catalogue, and that test decides which hits an update or removal may touch. Whatever removes a
 * record must shift both lists and renumber the rows.
 */
#include "browser/SearchHitsModel.h"

#include "search/LibrarySearch.h"

#include <algorithm>

namespace quorbis {

SearchHitsModel::SearchHitsModel(QObject *parent) : EntryListModel(Kind::Search, m_hits, parent) {}

void SearchHitsModel::ClearHits()
{
    beginResetModel();
    Rows().clear();
    m_folders.clear();
    m_catalogues.clear();
    m_hits.Clear();
    endResetModel();
}

void SearchHitsModel::AddHit(FilePtr hit, const QString &folder, const QString &catalogue)
{
    const int row = rowCount();
    beginInsertRows({}, row, row);
    m_hits.Add(std::move(hit));
    m_folders.push_back(folder);
    m_catalogues.push_back(catalogue);
    // The row refers to the record just added, which is the last one.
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

QString SearchHitsModel::CatalogueOf(int recordIndex) const
{
    const auto index = static_cast<std::size_t>(recordIndex);
    return recordIndex >= 0 && index < m_catalogues.size() ? m_catalogues[index] : QString();
}

void SearchHitsModel::SetOpenCatalogue(const QString &fileName)
{
    // The old name is filled in before it is replaced; otherwise these hits would pass for entries
    // of the catalogue opened next.
    if (!m_openCatalogue.isEmpty())
        for (QString &catalogue : m_catalogues)
            if (catalogue.isEmpty())
                catalogue = m_openCatalogue;
    m_openCatalogue = fileName;
}

bool SearchHitsModel::InOpenCatalogue(int recordIndex) const
{
    const QString catalogue = CatalogueOf(recordIndex);
    return catalogue.isEmpty() || SameCatalogue(catalogue, m_openCatalogue);
}

bool SearchHitsModel::FromLibrary() const
{
    return std::any_of(m_catalogues.begin(), m_catalogues.end(), [](const QString &name) { return !name.isEmpty(); });
}

void SearchHitsModel::RemoveEntries(const std::set<std::int32_t> &ids)
{
    // The records go too, and the rows' indexes follow.
    beginResetModel();
    std::vector<FilePtr> records(static_cast<std::size_t>(m_hits.Count()));
    for (int i = m_hits.Count() - 1; i >= 0; --i) // from the back: each take is cheap
        records[static_cast<std::size_t>(i)] = m_hits.Take(i);
    // Maps old record indexes to new ones, -1 for dropped: removing record 1 of three gives 0, -1,
    // 1, so rows 2, 1, 0 become 1, 0.
    std::vector<int> newIndex(records.size(), -1);
    std::vector<QString> keptFolders;
    std::vector<QString> keptCatalogues;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const int recordIndex = static_cast<int>(i);
        // The lookups here still use old indexes, so both lists are replaced only after the loop.
        if (ids.count(records[i]->ID) && InOpenCatalogue(recordIndex))
            continue;
        newIndex[i] = m_hits.Count();
        keptFolders.push_back(FolderOf(recordIndex));
        keptCatalogues.push_back(CatalogueOf(recordIndex));
        m_hits.Add(std::move(records[i]));
    }
    std::vector<int> rows;
    for (const int index : Rows())
        if (newIndex[static_cast<std::size_t>(index)] >= 0)
            rows.push_back(newIndex[static_cast<std::size_t>(index)]);
    m_folders = std::move(keptFolders);
    m_catalogues = std::move(keptCatalogues);
    Rows() = std::move(rows);
    endResetModel();
}

void SearchHitsModel::UpdateEntry(const TQORBFile &fresh)
{
    int row = 0;
    // Goes by display order, and passes over a hit of another catalogue even if it has the same
    // ID.
    while (row < rowCount()
           && !(InOpenCatalogue(RecordIndexAt(row)) && m_hits.Items(RecordIndexAt(row)).ID == fresh.ID))
        ++row;
    if (row == rowCount())
        return;
    TQORBFile &shown = m_hits.Items(RecordIndexAt(row));
    // Saved first, because the assignment overwrites the whole record.
    const QString note = shown.SearchNote;
    shown = fresh;
    shown.SearchNote = note;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

} // namespace quorbis

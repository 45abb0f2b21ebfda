#include "browser/FilesListModel.h"

#include <algorithm>

namespace quorbis {

FilesListModel::FilesListModel(const FolderContents &contents, QObject *parent)
    : EntryListModel(Kind::Files, contents.Records(), parent), m_contents(contents)
{
    // The rows go before the records they point at.
    connect(&contents, &FolderContents::AboutToReplace, this, [this] {
        beginResetModel();
        Rows().clear();
    });
    connect(&contents, &FolderContents::Replaced, this, &FilesListModel::OnReplaced);
    connect(&contents, &FolderContents::RecordChanged, this, &FilesListModel::OnRecordChanged);
    connect(&contents, &FolderContents::TotalsChanged, this, &FilesListModel::OnTotalsChanged);
}

const FolderTotal *FilesListModel::TotalOf(const TQORBFile &file) const
{
    return file.IsFolder() ? m_contents.TotalOf(file.ID) : nullptr;
}

void FilesListModel::OnTotalsChanged()
{
    if (rowCount() == 0)
        return;
    if (ColumnAt(SortColumn()) == ColSize) {
        sort(SortColumn(), SortOrder());
        return;
    }
    // One relayout instead of a dataChanged over every row, which makes the view ask
    // each row's height again (the rows' heights differ with their preview lines).
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

void FilesListModel::OnReplaced()
{
    std::vector<int> &rows = Rows();
    rows.resize(static_cast<std::size_t>(Records().Count()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<int>(i);
    endResetModel();
    sort(SortColumn(), SortOrder());
}

void FilesListModel::OnRecordChanged(int recordIndex)
{
    const std::vector<int> &rows = Rows();
    const auto it = std::find(rows.begin(), rows.end(), recordIndex);
    if (it == rows.end())
        return;
    const int row = static_cast<int>(it - rows.begin());
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

} // namespace quorbis

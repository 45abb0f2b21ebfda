/*
 * Presents a list of records as a table, with one column set for the files list and a wider one
 * for search results. The model does not own the records: m_rows holds indexes into that list, and
 * sorting rearranges the indexes while the records stay put. A view's row thus goes through
 * RecordIndexAt() to a record and from there to a cell text. Section numbers differ between the
 * two kinds, so code converts them with ColumnAt() and SectionOf().
 */
#include "browser/EntryListModel.h"

#include "browser/EntryIcons.h"
#include "output/EntryCells.h"
#include "shell/ErrorReport.h"
#include "shell/ShrUtils.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace quorbis {

namespace {

const char kTagIndex[] = "{7E3A9C2B-41D6-4F0E-8B5A-2C9D1E6F3A70}";

// A null filesName means that the files list does not have the column. The two hidden flags give
// the state at first showing.
struct ColumnInfo {
    EntryListModel::Column column;
    const char *caption;
    const char *filesName;
    const char *searchName;
    Qt::Alignment alignment;
    bool filesHidden;
    bool searchHidden;
};

// The order of these lines is the order of the sections. Lookups go by the column value, so lines
// can be moved without breaking them.
const ColumnInfo kColumns[] = {
    {EntryListModel::ColName, "Name", "dxclmFilesName", "dxclmSearchName", Qt::AlignLeft, false, false},
    {EntryListModel::ColFolder, "Folder", nullptr, "dxclmSearchFolder", Qt::AlignLeft, false, false},
    {EntryListModel::ColSize, "Size", "dxclmFilesSize", "dxclmSearchSize", Qt::AlignRight, false, false},
    {EntryListModel::ColAttributes, "Attributes", "dxclmFilesAttributes", "dxclmSearchAttributes", Qt::AlignHCenter, false, true},
    {EntryListModel::ColCreated, "Created", "dxclmFilesCreated", "dxclmSearchCreated", Qt::AlignRight, true, true},
    {EntryListModel::ColModified, "Modified", "dxclmFilesModified", "dxclmSearchModified", Qt::AlignRight, false, false},
    {EntryListModel::ColAccessed, "Accessed", "dxclmFilesAccessed", "dxclmSearchAccessed", Qt::AlignRight, true, true},
    {EntryListModel::ColAttach, "Attach", "dxclmFilesAttach", "dxclmSearchAttach", Qt::AlignHCenter, false, false},
    {EntryListModel::ColDescription, "Description", "dxclmFilesDescription", "dxclmSearchDescription", Qt::AlignLeft, false, true},
    {EntryListModel::ColComment, "Comment", "dxclmFilesComment", "dxclmSearchComment", Qt::AlignLeft, false, true},
    {EntryListModel::ColCatalogue, "Catalogue", nullptr, "dxclmSearchCatalogue", Qt::AlignLeft, false, true},
};

// The model's columns are the cell rules' columns, in the same order.
static_assert(static_cast<int>(EntryListModel::ColComment) == static_cast<int>(EntryColumn::Comment));
static_assert(static_cast<int>(EntryListModel::ColFolder) == static_cast<int>(EntryColumn::Folder));

// The result of the search is used unchecked, so a new Column needs a line in kColumns.
const ColumnInfo &InfoOf(EntryListModel::Column column)
{
    return *std::find_if(std::begin(kColumns), std::end(kColumns),
                         [column](const ColumnInfo &info) { return info.column == column; });
}

// Text of the Properties with line ends folded: "Title=A; Year=1999"; PDF dates
// shown as dates.
QString PreviewOfProperties(const QString &properties)
{
    QString text = properties;
    // The line feed goes first, so that a CR LF pair gives one "; " and not two.
    text.remove(QLatin1Char('\n'));
    text.replace(QLatin1Char('\r'), QStringLiteral("; "));
    if (!text.contains(QLatin1String("=D:")))
        return text;
    // The look-behind demands "=" in front, so "D:" in the middle of a value is left alone. At
    // least four digits must follow.
    static const QRegularExpression pdfValue(QStringLiteral("(?<==)D:\\d{4}[\\d+\\-Z']*"));
    QString shown;
    // Marks the end of the last match. In "X=D:1999; Y=1" the match runs from 2 to 8: "X=" is
    // copied, the date text added, and "; Y=1" appended after the loop.
    qsizetype from = 0;
    for (const QRegularExpressionMatch &match : pdfValue.globalMatch(text)) {
        shown += QStringView(text).mid(from, match.capturedStart() - from);
        shown += PropertyValueText(match.captured());
        from = match.capturedEnd();
    }
    return shown.append(QStringView(text).mid(from));
}

} // namespace

// Keeps a pointer to the records, so the list must outlive the model. m_columns and m_captions
// grow together and share their index: nine sections for files, eleven for search.
EntryListModel::EntryListModel(Kind kind, const TQORBFileList &records, QObject *parent)
    : QAbstractTableModel(parent), m_kind(kind), m_records(&records)
{
    for (const ColumnInfo &info : kColumns) {
        if (kind == Kind::Files && !info.filesName)
            continue;
        m_columns.push_back(info.column);
        // The search list's comment column has no caption.
        m_captions << ((kind == Kind::Search && info.column == ColComment)
                           ? QString()
                           : QString::fromLatin1(info.caption));
    }
}

// ColSize is section 1 in the files list and 2 in the search list, where Folder stands before it.
// A column that the list lacks gives -1.
int EntryListModel::SectionOf(Column column) const
{
    const auto it = std::find(m_columns.begin(), m_columns.end(), column);
    return it == m_columns.end() ? -1 : static_cast<int>(it - m_columns.begin());
}

QString EntryListModel::ColumnObjectName(int section) const
{
    const ColumnInfo &info = InfoOf(ColumnAt(section));
    return QString::fromLatin1(m_kind == Kind::Files ? info.filesName : info.searchName);
}

bool EntryListModel::InitiallyHidden(int section) const
{
    const ColumnInfo &info = InfoOf(ColumnAt(section));
    return m_kind == Kind::Files ? info.filesHidden : info.searchHidden;
}

void EntryListModel::SetHeaderCaption(int section, const QString &caption)
{
    if (section < 0 || section >= m_captions.size())
        return;
    m_captions[section] = caption;
    emit headerDataChanged(Qt::Horizontal, section, section);
}

QString EntryListModel::FolderOf(int) const
{
    return {};
}

QString EntryListModel::CatalogueOf(int) const
{
    return {};
}

QString EntryListModel::RecordCell(const TQORBFile &file, Column column, int recordIndex) const
{
    // Cells show the catalogue's bare file name; the tooltip in data() gives the whole path.
    if (column == ColCatalogue)
        return QFileInfo(CatalogueOf(recordIndex)).fileName();
    return CellText(file, column, FolderOf(recordIndex));
}

int EntryListModel::RecordIndexAt(int row) const
{
    return row >= 0 && row < static_cast<int>(m_rows.size()) ? m_rows[static_cast<std::size_t>(row)] : -1;
}

// Gives null for a row out of range or an index beyond the end of the list, so callers have to
// test the result.
const TQORBFile *EntryListModel::RecordAt(int row) const
{
    const int index = RecordIndexAt(row);
    if (!CheckConsistency(index >= 0 && index < m_records->Count(), kTagIndex))
        return nullptr;
    return &m_records->Items(index);
}

int EntryListModel::RowOfEntry(std::int32_t id) const
{
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        const int index = m_rows[row];
        // Rows whose index lies past the end of the list are passed over.
        if (index < m_records->Count() && m_records->Items(index).ID == id)
            return static_cast<int>(row);
    }
    return -1;
}

int EntryListModel::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int EntryListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QString EntryListModel::DateText(DateTime value)
{
    return EntryDateText(value);
}

int EntryListModel::EntryKind(const TQORBFile &file)
{
    // The namespace is spelled out because the member of the same name would otherwise call
    // itself.
    return quorbis::EntryKind(file);
}

QString EntryListModel::CellText(const TQORBFile &file, Column column, const QString &folder)
{
    // The cast relies on the two enums having the same order, which the assertions above check at
    // two points.
    return EntryCellText(file, static_cast<EntryColumn>(column), folder);
}

const FolderTotal *EntryListModel::TotalOf(const TQORBFile &) const
{
    return nullptr;
}

// Used for both display and sorting, so folders with a known total are ordered by the number they
// show.
std::int64_t EntryListModel::ShownSize(const TQORBFile &file) const
{
    const FolderTotal *total = file.IsFolder() ? TotalOf(file) : nullptr;
    return total ? total->bytes : file.FileSize;
}

QVariant EntryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const TQORBFile *file = RecordAt(index.row());
    if (!file)
        return {};
    const Column column = ColumnAt(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        if (column == ColSize && TotalOf(*file))
            return FormatKB(ShownSize(*file));
        if (column == ColCatalogue && role == Qt::ToolTipRole)
            return QDir::toNativeSeparators(CatalogueOf(RecordIndexAt(index.row())));
        return RecordCell(*file, column, RecordIndexAt(index.row()));
    case Qt::DecorationRole:
        if (column != ColName)
            return {};
        // Tested before the general case, so that a volume gets its own icon and not that of a
        // folder or file.
        if (file->Attributes & faVolume)
            return EntryIcons::Documents(false);
        return EntryIcons::ForEntry(file->Name, file->IsFolder());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(InfoOf(column).alignment | Qt::AlignVCenter);
    case RecordIndexRole: return RecordIndexAt(index.row());
    case EntryIdRole: return file->ID;
    case KindRole: return EntryKind(*file);
    case PreviewRole:
        return m_kind == Kind::Files ? PreviewOfProperties(file->Properties) : file->SearchNote;
    default: return {};
    }
}

QVariant EntryListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_captions.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_captions.at(section);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(InfoOf(ColumnAt(section)).alignment | Qt::AlignVCenter);
    return {};
}

// Takes indexes into the record list, not rows. Equal values are decided by the ID, so the order
// of two records does not depend on how they stood before.
bool EntryListModel::Less(int a, int b, Column column) const
{
    const TQORBFile &x = m_records->Items(a);
    const TQORBFile &y = m_records->Items(b);
    static thread_local QCollator names = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    int order = 0;
    switch (column) {
    case ColName: order = names.compare(x.Name, y.Name); break;
    // Gives -1, 0 or 1 without subtracting the sizes, which could overflow: for 100 and 300 it is
    // 0 - 1 = -1.
    case ColSize: order = (ShownSize(x) > ShownSize(y)) - (ShownSize(x) < ShownSize(y)); break;
    case ColCreated: order = (x.Created > y.Created) - (x.Created < y.Created); break;
    case ColModified: order = (x.Modified > y.Modified) - (x.Modified < y.Modified); break;
    case ColAccessed: order = (x.Accessed > y.Accessed) - (x.Accessed < y.Accessed); break;
    default:
        order = QString::localeAwareCompare(RecordCell(x, column, a), RecordCell(y, column, b));
    }
    if (order != 0)
        return order < 0;
    return x.ID < y.ID;
}

void EntryListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    const Column key = ColumnAt(column);
    const bool byKind = m_kind == Kind::Files;
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    // Selections and the focus are held as row numbers, which the sort makes stale. The record
    // behind each is noted here and looked up again afterwards.
    std::vector<int> oldRecords;
    for (const QModelIndex &index : before)
        oldRecords.push_back(RecordIndexAt(index.row()));
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](int a, int b) {
        if (byKind) {
            const int ka = EntryKind(m_records->Items(a));
            const int kb = EntryKind(m_records->Items(b));
            // Kinds keep their order in both directions; within a kind the whole
            // comparison, tie-break included, turns round when descending.
            if (ka != kb)
                return ka < kb;
        }
        // Descending swaps the arguments. Negating Less() would call an element smaller than
        // itself, which the sort algorithm does not allow.
        return order == Qt::AscendingOrder ? Less(a, b, key) : Less(b, a, key);
    });
    QModelIndexList after;
    for (std::size_t i = 0; i < oldRecords.size(); ++i) {
        const auto it = std::find(m_rows.begin(), m_rows.end(), oldRecords[i]);
        after << (it == m_rows.end() ? QModelIndex()
                                     : index(static_cast<int>(it - m_rows.begin()), before[static_cast<qsizetype>(i)].column()));
    }
    // Has to happen between the two layout signals, so that views find their selection on the same
    // records in their new rows.
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

} // namespace quorbis

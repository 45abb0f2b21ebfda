#pragma once
// What the Files list and the Search list share: the columns, the cell rules and the
// sorting. Rows never hold records: each row holds the index of its record in a
// record list: the folder's records for the Files list (FilesListModel), the hits
// for the Search list (SearchHitsModel).

#include "catalogue/FolderTotals.h"
#include "entry/QORBFile.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

namespace quorbis {

class EntryListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Kind { Files, Search };
    enum Column {
        ColName, ColFolder, ColSize, ColAttributes, ColCreated, ColModified, ColAccessed,
        ColAttach, ColDescription, ColComment,
        ColCatalogue // the Search list's only: the hit's catalogue file in a library search
    };
    enum Role { RecordIndexRole = Qt::UserRole + 1, EntryIdRole, PreviewRole, KindRole };

    const TQORBFileList &Records() const { return *m_records; }

    int RowOfEntry(std::int32_t id) const;
    int RecordIndexAt(int row) const;
    Column ColumnAt(int section) const { return m_columns.at(static_cast<std::size_t>(section)); }
    int SectionOf(Column column) const;
    // The form's object name of a column (dxclmFilesName, dxclmSearchFolder, ...).
    QString ColumnObjectName(int section) const;
    // Columns hidden at first.
    bool InitiallyHidden(int section) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    int SortColumn() const { return m_sortColumn; }
    Qt::SortOrder SortOrder() const { return m_sortOrder; }
    void SetHeaderCaption(int section, const QString &caption);

    // Cell text of a record by the common cell rules.
    static QString CellText(const TQORBFile &file, Column column, const QString &folder = {});
    static QString DateText(DateTime value);
    // 0 folder, 1 volume root, 2 anything else (the sort's first key in the Files list).
    static int EntryKind(const TQORBFile &file);

protected:
    // Rows over records, which the subclass keeps (and keeps in place).
    EntryListModel(Kind kind, const TQORBFileList &records, QObject *parent);

    // The rows' record indexes in display order (inside a reset or an insertion).
    std::vector<int> &Rows() { return m_rows; }
    // The Folder text of a record ("" for Files rows).
    virtual QString FolderOf(int recordIndex) const;
    // The catalogue file a record comes from ("": the open one).
    virtual QString CatalogueOf(int recordIndex) const;
    // What a folder holds below it, where it is known: its Size cell shows that.
    virtual const FolderTotal *TotalOf(const TQORBFile &file) const;

private:
    const TQORBFile *RecordAt(int row) const;
    // A cell's text by the cell rules, the Catalogue column by its file's name.
    QString RecordCell(const TQORBFile &file, Column column, int recordIndex) const;
    bool Less(int a, int b, Column column) const;
    // The size a row shows and sorts by: a folder's total once known.
    std::int64_t ShownSize(const TQORBFile &file) const;

    Kind m_kind;
    const TQORBFileList *m_records;
    std::vector<Column> m_columns;
    QStringList m_captions;
    std::vector<int> m_rows; // record indexes in display order
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace quorbis

#pragma once
// The rows of the Files list and of the Search list, with the cell rules and the
// sorting both share. Rows never hold records: each row holds the index of its
// record in the record list: the window's folder records for the Files list, the
// model's own hit records for the Search list.

#include "entry/QORBFile.h"
#include "search/SearchHitList.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <set>
#include <vector>

namespace quorbis {

class EntryListModel : public QAbstractTableModel, public SearchHitList {
    Q_OBJECT
public:
    enum class Kind { Files, Search };
    enum Column {
        ColName, ColFolder, ColSize, ColAttributes, ColCreated, ColModified, ColAccessed,
        ColAttach, ColDescription, ColComment
    };
    enum Role { RecordIndexRole = Qt::UserRole + 1, EntryIdRole, PreviewRole, KindRole };

    // Rows over a record list somebody else fills (the Files list).
    EntryListModel(Kind kind, const TQORBFileList &records, QObject *parent = nullptr);
    // Rows over the model's own records, which come in as hits (the Search list).
    explicit EntryListModel(Kind kind, QObject *parent = nullptr);

    const TQORBFileList &Records() const { return *m_records; }

    // Rows for every record of the list (the Files tab after a folder was read).
    void ResetRows();
    // Appends one row for the record at index (a search hit) with its folder text.
    void AddRow(int recordIndex, const QString &folder = {});
    void Clear();
    // The Search list's hits: drops the hits of the entries in ids, rows and records.
    void RemoveEntries(const std::set<std::int32_t> &ids);

    // The Search list's hits (SearchHitList); on the model's thread only.
    void ClearHits() override;
    void AddHit(FilePtr hit, const QString &folder) override;
    void HitsEnded() override;
    int HitCount() const override { return m_records->Count(); }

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

private:
    const TQORBFile *RecordAt(int row) const;
    // The Folder text of a search hit ("" for Files rows).
    QString FolderOf(int recordIndex) const;
    bool Less(int a, int b, Column column) const;

    Kind m_kind;
    TQORBFileList m_ownRecords; // the hits, for a model made without a record list
    const TQORBFileList *m_records;
    std::vector<Column> m_columns;
    QStringList m_captions;
    std::vector<int> m_rows;         // record indexes in display order
    std::vector<QString> m_folders;  // by record index (Search only)
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace quorbis

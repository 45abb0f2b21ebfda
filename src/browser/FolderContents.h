#pragma once
// The records of the folder the window shows. The Files list and the Images view
// observe them: they change as a whole when a folder has been read or the panels are
// emptied, or one record at a time when an entry was edited.

#include "catalogue/FolderTotals.h"
#include "entry/QORBFile.h"

#include <QObject>
#include <cstdint>

namespace quorbis {

class FolderContents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const TQORBFileList &Records() const { return m_records; }
    int Count() const { return m_records.Count(); }
    // The entry ID of the record at index; -1 when there is none.
    std::int32_t IdAt(int index) const;

    // The folder's records from now on; the observers drop their rows first.
    void Replace(TQORBFileList records);
    void Clear();
    // The entry's new values for its record (its search note stays); false when the
    // folder does not hold the entry.
    bool UpdateEntry(const TQORBFile &fresh);
    // The totals of the folder's subfolders, read after its records; a new folder
    // starts without any.
    void SetTotals(FolderTotalMap totals);
    const FolderTotal *TotalOf(std::int32_t id) const;

signals:
    void AboutToReplace();
    void Replaced();
    void RecordChanged(int index);
    void TotalsChanged();

private:
    TQORBFileList m_records;
    FolderTotalMap m_totals;
};

} // namespace quorbis

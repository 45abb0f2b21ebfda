#pragma once
// The Files list's rows: one per record of the shown folder, kept in step with the
// folder's contents.

#include "browser/EntryListModel.h"
#include "browser/FolderContents.h"

namespace quorbis {

class FilesListModel : public EntryListModel {
    Q_OBJECT
public:
    explicit FilesListModel(const FolderContents &contents, QObject *parent = nullptr);

protected:
    const FolderTotal *TotalOf(const TQORBFile &file) const override;

private:
    // A new folder: a row for every record, in the list's sort order.
    void OnReplaced();
    void OnRecordChanged(int recordIndex);
    void OnTotalsChanged();

    const FolderContents &m_contents;
};

} // namespace quorbis

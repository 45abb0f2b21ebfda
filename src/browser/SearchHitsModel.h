#pragma once
// The Search list's rows: the hits of the last search (or duplicate groups), which
// the model owns, each with the catalogue path of its folder.

#include "browser/EntryListModel.h"
#include "search/SearchHitList.h"

#include <set>

namespace quorbis {

class SearchHitsModel : public EntryListModel, public SearchHitList {
    Q_OBJECT
public:
    explicit SearchHitsModel(QObject *parent = nullptr);

    // Drops the hits of the entries in ids, rows and records.
    void RemoveEntries(const std::set<std::int32_t> &ids);
    // The entry's new values for its first hit (its search note stays).
    void UpdateEntry(const TQORBFile &fresh);

    // SearchHitList; on the model's thread only.
    void ClearHits() override;
    void AddHit(FilePtr hit, const QString &folder) override;
    void HitsEnded() override;
    int HitCount() const override { return m_hits.Count(); }

protected:
    QString FolderOf(int recordIndex) const override;

private:
    TQORBFileList m_hits;
    std::vector<QString> m_folders; // by record index
};

} // namespace quorbis

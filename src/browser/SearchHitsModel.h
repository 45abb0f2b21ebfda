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

    // The file of the catalogue the window has open ("" when none): hits of other
    // catalogues are never taken for its entries. The hits of the one let go that
    // name no catalogue get its name.
    void SetOpenCatalogue(const QString &fileName);
    // Whether the record is an entry of the open catalogue.
    bool InOpenCatalogue(int recordIndex) const;
    QString CatalogueOf(int recordIndex) const override;
    // Some hit names its catalogue: the hits of a library search, which outlive the
    // open catalogue.
    bool FromLibrary() const;

    // Drops the hits of the open catalogue's entries in ids, rows and records.
    void RemoveEntries(const std::set<std::int32_t> &ids);
    // The entry's new values for its first hit in the open catalogue (its search note stays).
    void UpdateEntry(const TQORBFile &fresh);

    // SearchHitList; on the model's thread only.
    void ClearHits() override;
    void AddHit(FilePtr hit, const QString &folder, const QString &catalogue = {}) override;
    void HitsEnded() override;
    int HitCount() const override { return m_hits.Count(); }

protected:
    QString FolderOf(int recordIndex) const override;

private:
    TQORBFileList m_hits;
    std::vector<QString> m_folders; // by record index
    std::vector<QString> m_catalogues; // by record index
    QString m_openCatalogue;
};

} // namespace quorbis

#pragma once
// The search worker: walks one branch of the catalogue in the catalogue's own order
// and hands every entry that passes the criteria to the receiver.

#include "catalogue/EngineStatement.h"
#include "entry/QORBFile.h"
#include "search/CatalogueImage.h"
#include "search/SearchEntries.h"
#include "search/SearchFilter.h"
#include "search/SearchingParams.h"

#include <QByteArrayView>
#include <cstdint>
#include <optional>

namespace quorbis {

class SearchWalker {
public:
    // How the branch is read. Adaptive (the search's own way): a large branch first
    // asks the engine for the rows that may pass; otherwise per-folder queries,
    // switching to one read of the whole catalogue for a large branch. PerFolder:
    // per-folder queries only. Prefiltered: asks the engine first whatever the branch.
    enum class ReadingMode { Adaptive, PerFolder, Prefiltered };

    // Prepares the walker's statement on params.Database, which must be open.
    explicit SearchWalker(TSearchingParams &params, ReadingMode reading = ReadingMode::Adaptive);
    SearchWalker(const SearchWalker &) = delete;
    SearchWalker &operator=(const SearchWalker &) = delete;

    // The worker's whole run: the start folder's path, then its branch.
    void Run();
    // Examines the children of id (path is id's catalogue path without the final
    // "\"), and below them when ScanSubfolders is set; stops once Stopped is set.
    void SearchFolder(std::int32_t id, const QString &path);
    // Whether the last Run examined only the rows the engine let through.
    bool Prefiltered() const { return m_prefiltered; }

private:
    // When the engine can leave out most rows, only the rest are examined, in the
    // walk's order; the counter ends at the branch's size, as a walk leaves it.
    // False when it does not pay (too many rows pass) or cannot be done.
    bool SearchCandidates(const QString &path);
    // One query per folder with the tested columns and whether a row has children,
    // so that files (archives may hold members) cost no query of their own. Children
    // come in ID order, as the catalogue image lists them: storage order differs from
    // ID order once deleted rows' space is reused.
    void ReadChildren(std::int32_t id, SearchEntries &children);
    // Once the per-folder queries have read a fair share of the catalogue, the rest
    // of the branch is walked from an image of the whole catalogue.
    bool UseImage();
    void SearchImageFolder(CatalogueImage::RowSlot slot, const QString &path);
    // Counts the entry, then runs the tests; returns the entry's path.
    QString Examine(const SearchEntry &entry, QByteArrayView name, const QString &path);
    // Comment, then properties, then a cached text; sets the note of the first hit.
    bool FindContent(const SearchEntry &entry, QString &note);
    void AddHit(std::int32_t id, const QString &note);

    TSearchingParams &m_params;
    TQORBDatabase &m_database;
    SearchFilter m_filter;
    EngineStatement m_readChildren;
    std::int64_t m_lastId = 0;
    std::int64_t m_queryBudget = 0; // rows the per-folder queries may read
    std::int64_t m_queried = 0;
    bool m_imageTried = false;
    std::optional<CatalogueImage> m_image;
    ReadingMode m_reading;
    bool m_prefiltered = false;
};

// The whole search of params (FillSearchingParams) in database, on the calling thread
// (the catalogue's, or qrb's main thread): hits go to params.Receiver, control stops
// it and shows the entries looked at; the hit limit stops it too. Commits at the end;
// failures are reported and passed on.
void RunSearch(TQORBDatabase &database, TSearchingParams &params, RunControl &control);

// Hands one hit to params.Receiver, read whole from database with its note; counts it
// and stops the search at the hit limit.
void DeliverSearchHit(TQORBDatabase &database, TSearchingParams &params, std::int32_t id,
                      const QString &note);

} // namespace quorbis

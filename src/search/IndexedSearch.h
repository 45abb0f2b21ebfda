#pragma once
// A search answered from the catalogue's search index when it is fresh, with the same
// hits in the same order as the walk of the catalogue (RunSearch). A missing, stale
// or damaged index is rebuilt first, or the search walks the catalogue; the result
// tells which.

#include "search/SearchingParams.h"

#include <QString>

namespace quorbis {

class TQORBDatabase;

struct IndexedSearchOptions {
    QString Folder;       // of the index files; empty: DefaultSearchIndexFolder()
    bool Rebuild = true;  // false: an index that is not fresh is left, the catalogue walked
    bool Use = true;      // false: the catalogue is walked, the index left alone
};

struct IndexedSearchResult {
    enum class Answer { Index, RebuiltIndex, Walk };
    Answer How = Answer::Walk;
    QString Reason; // why the index was rebuilt or not used ("" when it was fresh)
    // One line for the user: "index", "index rebuilt (REASON)", "walked (REASON)".
    QString Describe() const;
};

// As RunSearch (same params, control and receiver rules), through the index.
IndexedSearchResult RunIndexedSearch(TQORBDatabase &database, TSearchingParams &params, RunControl &control,
                                     const IndexedSearchOptions &options = {});

// Makes the open catalogue's index fresh (the window after a scan, rescan, import or
// edit; a no-op when it already is). False with problem set when it could not.
bool RefreshSearchIndex(TQORBDatabase &database, RunControl &control, QString &problem,
                        const QString &folder = {});

} // namespace quorbis

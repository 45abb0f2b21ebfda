#pragma once
// One search over several catalogues (the library, or the ones named): each is opened
// the normal way for reading, searched through its index (IndexedSearch) and let go
// before the next; hits carry their catalogue. The hit limit counts over all of them.

#include "entry/QORBFile.h"
#include "search/IndexedSearch.h"
#include "search/SearchCriteria.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace quorbis {

class RunControl;
class TQORBDatabase;

// Called on the searching thread for every hit, fully loaded, with the catalogue's
// file name and the catalogue path of the hit's folder ("CD1\Docs\"); takes the record over.
using LibraryReceiver = std::function<void(const QString &catalogue, FilePtr hit, const QString &folder)>;

// Opens a catalogue for the search; nullptr with problem set when it cannot be.
using CatalogueOpener = std::function<std::unique_ptr<TQORBDatabase>(const QString &fileName, QString &problem)>;

// The normal reader open: refused while the catalogue is in use, read-only (a file
// that cannot be written through a private copy). Never asks for a password (the
// search runs on a worker, which never waits on a person): a protected catalogue is
// skipped with its reason unless password is given and right.
std::unique_ptr<TQORBDatabase> OpenForSearch(const QString &fileName, QString &problem,
                                             const QString &password = {});

// How one catalogue went.
struct CatalogueSearchOutcome {
    QString Catalogue;
    bool Searched = false;       // false: Problem tells why it was skipped
    QString Problem;
    IndexedSearchResult Index;   // how it was answered
    std::uint32_t Hits = 0;
};

// Searches from the top of every catalogue in turn with criteria (its Limit counts
// over all of them); stops between catalogues and inside one on control's stop.
// Outcomes come in the order of catalogues, one for each that was reached. At the end
// the index files of catalogues that are gone are deleted (PruneSearchIndexes).
// alreadyOpen: a catalogue the caller holds open (the window's own, which the normal
// open refuses as in use); the catalogue of its file name is searched through it and
// left open.
std::vector<CatalogueSearchOutcome> RunLibrarySearch(const QStringList &catalogues, const SearchCriteria &criteria,
                                                     RunControl &control, const LibraryReceiver &receiver,
                                                     const CatalogueOpener &opener = {},
                                                     const IndexedSearchOptions &options = {},
                                                     TQORBDatabase *alreadyOpen = nullptr);

// Whether two catalogue file names name one file (the same absolute, clean path).
bool SameCatalogue(const QString &a, const QString &b);

} // namespace quorbis

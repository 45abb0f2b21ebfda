/*
 * Runs one search over a list of catalogues, one open at a time, and passes each hit on with its
 * catalogue and folder path. Every catalogue reached gets an outcome, also when it could not be
 * opened. The hits found so far shrink the limit given to the next one, and the loop ends when the
 * limit is used up or a stop is requested. Stale index files are pruned last, whichever way the
 * loop ended.
 */
#include "search/LibrarySearch.h"

#include "catalogue/QORBDatabase.h"
#include "search/SearchIndexFile.h"
#include "shell/RunControl.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

namespace quorbis {

bool SameCatalogue(const QString &a, const QString &b)
{
    // Compares text only: "x/../lib" equals "lib", but symbolic links are not resolved and letter
    // case counts.
    const auto clean = [](const QString &name) { return QDir::cleanPath(QFileInfo(name).absoluteFilePath()); };
    return !a.isEmpty() && !b.isEmpty() && clean(a) == clean(b);
}

std::unique_ptr<TQORBDatabase> OpenForSearch(const QString &fileName, QString &problem, const QString &password)
{
    if (!TQORBDatabase::CanOpenExclusive(fileName)) {
        problem = QFileInfo::exists(fileName) ? QStringLiteral("in use") : QStringLiteral("missing");
        return nullptr;
    }
    auto database = std::make_unique<TQORBDatabase>();
    // The password is captured by value because the callback stays with the returned database,
    // beyond this call.
    database->SetPasswordRequest([password](const QString &, QString &given) {
        given = password;
        return !password.isEmpty();
    });
    if (!database->Open(fileName, TQORBDatabase::Access::ReadOnly)) {
        problem = TQORBDatabase::OpenResultText(database->LastOpenResult());
        return nullptr;
    }
    return database;
}

std::vector<CatalogueSearchOutcome> RunLibrarySearch(const QStringList &catalogues, const SearchCriteria &criteria,
                                                     RunControl &control, const LibraryReceiver &receiver,
                                                     const CatalogueOpener &opener, const IndexedSearchOptions &options,
                                                     TQORBDatabase *alreadyOpen)
{
    const JobScope job(control);
    std::vector<CatalogueSearchOutcome> outcomes;
    // Rounded and at least 1, so a limit of 0 still allows one hit.
    const auto limit = static_cast<std::uint32_t>(std::max(1L, std::lround(criteria.Limit)));
    std::uint32_t found = 0;
    for (const QString &catalogue : catalogues) {
        if (control.StopRequested())
            break;
        // The reference holds only until the next emplace_back, so it must not be kept beyond this
        // turn.
        CatalogueSearchOutcome &outcome = outcomes.emplace_back();
        outcome.Catalogue = catalogue;
        control.SetPath(catalogue); // the index search shows no entry paths of its own
        const bool held = alreadyOpen && SameCatalogue(alreadyOpen->FileName(), catalogue);
        std::unique_ptr<TQORBDatabase> opened;
        if (!held)
            opened = opener ? opener(catalogue, outcome.Problem) : OpenForSearch(catalogue, outcome.Problem);
        TQORBDatabase *const database = held ? alreadyOpen : opened.get();
        if (!database)
            continue;
        TSearchingParams params;
        FillSearchingParams(criteria, *database, 0, params);
        // Must follow FillSearchingParams, which sets the full limit. With 500 allowed and 120
        // found, 380 remain; the break below keeps this from reaching zero or wrapping.
        params.SearchLimit = limit - found;
        // Inside the search, which waits meanwhile: the catalogue is free for the path.
        params.Receiver = [&](FilePtr hit) {
            // Read first, because the receiver call moves the hit away.
            const QString folder = database->GetEntryPath(hit->ID, 1);
            if (receiver)
                receiver(catalogue, std::move(hit), folder);
        };
        outcome.Index = RunIndexedSearch(*database, params, control, options);
        outcome.Searched = true;
        outcome.Hits = params.Found;
        found += params.Found;
        // Only a catalogue opened here is closed; the caller's own stays open.
        if (opened)
            opened->Close();
        if (found >= limit)
            break;
    }
    // Indexes of catalogues that are gone would only fill the cache.
    PruneSearchIndexes(options.Folder.isEmpty() ? DefaultSearchIndexFolder() : options.Folder);
    return outcomes;
}

} // namespace quorbis

/*
 * Answers a search from the catalogue's index file and falls back to the walk of the catalogue
 * when the index cannot serve. FreshIndex opens the file, rebuilding it if allowed, and
 * IndexSearcher then runs over record positions, where a folder's branch is the unbroken range
 * from just after the folder up to its End. A name search steps through that range, a content
 * search starts from the entries that have text, and both hand hits over in record order. The walk
 * may only take over while the index has delivered nothing, or hits would come twice.
 */
#include "search/IndexedSearch.h"

#include "catalogue/QORBDatabase.h"
#include "search/SearchFilter.h"
#include "search/SearchIndexFile.h"
#include "search/SearchWalker.h"
#include "shell/ErrorReport.h"

#include <QFile>

namespace quorbis {

namespace {

using namespace SearchIndexFormat;

constexpr const char *kTagIndexed = "{8E4D2A71-3C9B-4F05-B6E8-1D7A5C3F9B24}";
// The counter moves once per 65536 entries, and Run reports the remainder at the end.
constexpr std::uint32_t kProgressEvery = 1 << 16;

// Whether the search reads the details of an entry (size, dates, parent).
bool NeedsDetails(const TSearchingParams &params)
{
    // A content search without subfolders needs ParentID, because it reaches entries through their
    // texts; a name search skips the branches by End instead and needs no details.
    return params.FileSize > 0 || params.FileDate > 0 || (params.ContentGiven && !params.ScanSubfolders);
}

// The parts of the index the search reads besides records and names.
unsigned PartsFor(const TSearchingParams &params)
{
    // Has to name each part that IndexSearcher reads: DetailsAt, PositionOf, and the documents
    // with their texts. A new read there needs its bit here.
    return (NeedsDetails(params) ? SearchIndexReader::DetailsPart : 0u)
           | (params.FolderID != 0 ? SearchIndexReader::IdsPart : 0u)
           | (params.ContentGiven ? SearchIndexReader::TextsPart : 0u);
}

// Walks a branch of the index as the catalogue walk would, handing hits over.
class IndexSearcher {
public:
    // counted: what the control counted before this search (earlier catalogues of a library).
    IndexSearcher(TQORBDatabase &database, TSearchingParams &params, const SearchIndexReader &index,
                  std::int64_t counted)
        : m_database(database), m_params(params), m_index(index), m_filter(params), m_counted(counted)
    {
    }

    // False when the index cannot answer (a malformed posting list), before any hit.
    bool Run()
    {
        // True makes the empty answer final; false would send the caller off to walk the
        // catalogue.
        if (!Branch())
            return true; // no such folder: nothing below it
        const bool answered = m_params.ContentGiven ? SearchTexts() : SearchNames();
        // Count() reports only at multiples of kProgressEvery, so this brings the counter to the
        // exact total.
        m_params.Control->RaiseCounter(m_counted + m_examined);
        return answered;
    }

private:
    // The record range of the start folder's branch.
    bool Branch()
    {
        // Folder 0 means the whole catalogue, so no ID is looked up and PartsFor leaves IdsPart
        // out.
        if (m_params.FolderID == 0) {
            m_begin = 0;
            m_end = m_index.RootCount();
            return true;
        }
        const std::optional<std::uint32_t> position = m_index.PositionOf(m_params.FolderID);
        if (!position)
            return false;
        // The range leaves out the folder itself and excludes its end: a folder at position 10
        // with End 15 gives positions 11 to 14.
        m_begin = *position + 1;
        m_end = m_index.Records()[*position].End;
        return true;
    }

    // Children follow their folder directly in the records. For a folder at 11 with End 15 the
    // next step is 12 with subfolders and 15 without, which passes over all it contains. The step
    // relies on End lying past the record's own position.
    bool SearchNames()
    {
        const auto records = m_index.Records();
        for (std::uint32_t at = m_begin; at < m_end && at < records.size();) {
            if (m_params.Stopped())
                break;
            const Record &record = records[at];
            Count();
            if (Passes(record, at))
                DeliverSearchHit(m_database, m_params, record.ID, QString());
            at = m_params.ScanSubfolders ? at + 1 : record.End;
        }
        // A loop ended by Stopped() counts as answered too: hits may be out already, and false
        // would make the walk deliver them again.
        return true;
    }

    // Picks candidate documents, then checks each against the branch, the filters and the text
    // itself. It relies on documents standing in the order of their record positions, both for the
    // order of hits and for leaving the loop at the first one past the branch.
    bool SearchTexts()
    {
        // Only entries with text can hold the search's text; with three or more
        // characters only those whose texts hold every run of three of them.
        const std::vector<std::uint64_t> keys = TrigramKeys(FoldedCharacters(m_params.Content.toUtf8()));
        // Indexes into Docs(), not record positions; the position is in the document's Position.
        std::vector<std::uint32_t> docs;
        if (!keys.empty()) {
            // The only way to fail, and it comes before the first delivery, so the caller can
            // still walk.
            if (!m_index.DocsWithAll(keys, docs))
                return false;
        } else {
            for (std::uint32_t doc = m_index.FirstDocFrom(m_begin); doc < m_index.Docs().size(); ++doc)
                docs.push_back(doc);
        }
        const auto records = m_index.Records();
        for (const std::uint32_t doc : docs) {
            if (m_params.Stopped())
                break;
            const TextDoc &text = m_index.Docs()[doc];
            // DocsWithAll is not told the branch, so its documents can lie before it.
            if (text.Position < m_begin)
                continue;
            if (text.Position >= m_end)
                break;
            const Record &record = records[text.Position];
            // The range holds the whole branch, so direct children are told by their parent.
            // NeedsDetails is true in just this case, which is why the details are there to read.
            if (!m_params.ScanSubfolders && m_index.DetailsAt(text.Position).ParentID != m_params.FolderID)
                continue;
            QString note;
            // Candidates still need the real test: a text can hold "abc" and "bcd" far apart
            // without holding "abcd", and the keys are folded, so case and whole words are settled
            // only here.
            if (Passes(record, text.Position) && FindContent(record, m_index.Texts(text), note))
                DeliverSearchHit(m_database, m_params, record.ID, note);
        }
        // The walk looks at every entry of the branch.
        m_examined = m_end - m_begin;
        return true;
    }

    bool Passes(const Record &record, std::uint32_t position) const
    {
        // The flag lets the filter compare bytes; without it, or with a mask outside ASCII, the
        // name is decoded first.
        if (!m_filter.PassesName(m_index.Name(record), (record.Flags & kAsciiName) != 0))
            return false;
        // Only the fields PassesRest reads are filled. Size and date stay 0 when not loaded, which
        // is harmless because the filter does not test them then.
        SearchEntry entry;
        entry.ID = record.ID;
        entry.AttachType = record.AttachType;
        // The same condition as in PartsFor, so details are touched only when they were asked for
        // on opening.
        if (NeedsDetails(m_params)) {
            const Details &details = m_index.DetailsAt(position);
            entry.FileSize = details.FileSize;
            switch (m_params.FileDate) {
            case 1: entry.Date = details.Created; break;
            case 2: entry.Date = details.Modified; break;
            case 3: entry.Date = details.Accessed; break;
            default: break;
            }
        }
        return m_filter.PassesRest(entry);
    }

    // Comment, then properties, then a cached text, as the walk looks.
    bool FindContent(const Record &record, const SearchIndexReader::DocTexts &texts, QString &note) const
    {
        // Stops at the first place that matches, so an entry gives one hit with the note of that
        // place, even if its other texts match as well.
        return m_filter.FindIn(texts.Comment, m_params.NoteComment, note)
               || m_filter.FindIn(texts.Properties, m_params.NoteProperties, note)
               || (record.AttachType == atText && m_filter.FindIn(texts.Cached, m_params.NoteAttach, note));
    }

    void Count()
    {
        if (++m_examined % kProgressEvery == 0)
            m_params.Control->RaiseCounter(m_counted + m_examined);
    }

    TQORBDatabase &m_database;
    TSearchingParams &m_params;
    const SearchIndexReader &m_index;
    SearchFilter m_filter;
    std::uint32_t m_begin = 0;
    std::uint32_t m_end = 0;
    // Added to each report, so the count goes on rising from one catalogue of a library to the
    // next.
    std::int64_t m_counted;
    std::int64_t m_examined = 0;
};

QString FolderOrDefault(const QString &folder)
{
    return folder.isEmpty() ? DefaultSearchIndexFolder() : folder;
}

// Opens the catalogue's index, rebuilding it when it is not fresh and rebuild is set.
// Returns whether index is fresh; result says how it came to be (or why not).
bool FreshIndex(TQORBDatabase &database, RunControl &control, const QString &folder, bool rebuild,
                unsigned parts, SearchIndexFile &index, IndexedSearchResult &result)
{
    if (folder.isEmpty()) {
        result.Reason = QStringLiteral("no cache folder for the index");
        return false;
    }
    // One identity serves both opens and the build, so a new index is judged by the same state it
    // was built for.
    CatalogueIdentity identity;
    if (!CurrentIdentity(database, identity)) {
        result.Reason = QStringLiteral("the catalogue file cannot be looked at");
        return false;
    }
    const QString fileName = SearchIndexPath(folder, identity.Path);
    const SearchIndexFile::State state = index.Open(fileName, identity, parts);
    if (state == SearchIndexFile::State::Fresh) {
        result.How = IndexedSearchResult::Answer::Index;
        return true;
    }
    // Kept even if the rebuild succeeds, since Describe() then gives it as the cause of the
    // rebuild.
    result.Reason = index.Problem();
    // Stands before the rebuild test, so a damaged file goes even when no rebuild is allowed.
    if (state == SearchIndexFile::State::Damaged)
        QFile::remove(fileName); // never trusted again
    if (!rebuild)
        return false;
    QString problem;
    if (!BuildSearchIndex(database, identity, folder, control, problem)) {
        result.Reason += QStringLiteral("; not rebuilt: ") + problem;
        return false;
    }
    // The build only leaves a file behind; it counts as the answer once it has been opened and
    // found fresh.
    if (index.Open(fileName, identity, parts) != SearchIndexFile::State::Fresh) {
        result.Reason += QStringLiteral("; rebuilt, but ") + index.Problem();
        return false;
    }
    result.How = IndexedSearchResult::Answer::RebuiltIndex;
    return true;
}

} // namespace

IndexedSearchResult RunIndexedSearch(TQORBDatabase &database, TSearchingParams &params, RunControl &control,
                                     const IndexedSearchOptions &options)
{
    // RunLibrarySearch holds a scope of its own around this call, so the scopes have to nest.
    const JobScope job(control);
    params.Database = &database;
    params.Control = &control;
    IndexedSearchResult result;
    // Read before the index work gets hold of the control. With 1000 counted earlier, the first
    // report after 65536 entries shows 66536.
    const std::int64_t counted = params.Scanned();
    // A return in here leaves only the lambda; result is still handed back below.
    Guarded(kTagIndexed, [&] {
        SearchIndexFile index;
        if (!options.Use)
            result.Reason = QStringLiteral("index not asked for");
        else if (FreshIndex(database, control, FolderOrDefault(options.Folder), options.Rebuild,
                            PartsFor(params), index, result)
            && !control.StopRequested()) {
            // False means nothing was delivered, so the walk below can start from scratch with the
            // same params.
            if (IndexSearcher(database, params, index.Reader(), counted).Run()) {
                database.Commit();
                return;
            }
            result.How = IndexedSearchResult::Answer::Walk;
            result.Reason = QStringLiteral("index damaged (a posting list)");
        }
        // Reached with a stop when it came while the index was opened or built; no walk is begun
        // then.
        if (control.StopRequested())
            return;
        result.How = IndexedSearchResult::Answer::Walk;
        SearchWalker walker(params);
        walker.Run();
        database.Commit();
    });
    return result;
}

QString IndexedSearchResult::Describe() const
{
    switch (How) {
    case Answer::Index: return QStringLiteral("index");
    case Answer::RebuiltIndex: return QStringLiteral("index rebuilt (%1)").arg(Reason);
    case Answer::Walk: break;
    }
    return QStringLiteral("walked (%1)").arg(Reason);
}

// Always allows a rebuild and asks for all parts, where a search asks only for those it reads. The
// opened index is dropped on return and just the file stays; problem is untouched on success.
bool RefreshSearchIndex(TQORBDatabase &database, RunControl &control, QString &problem, const QString &folder)
{
    const JobScope job(control);
    SearchIndexFile index;
    IndexedSearchResult result;
    const bool fresh =
        FreshIndex(database, control, FolderOrDefault(folder), true, SearchIndexFile::kAllParts, index, result);
    if (!fresh)
        problem = result.Reason;
    database.Commit();
    return fresh;
}

} // namespace quorbis

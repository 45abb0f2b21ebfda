#include "search/SearchWalker.h"

#include "catalogue/QORBContext.h"
#include "catalogue/QORBDatabase.h"
#include "search/CandidateBranch.h"
#include "shell/ErrorReport.h"

#include <cmath>

namespace quorbis {

namespace {

constexpr const char *kTagThread = "{1CF68D3D-7A1F-4CDD-8FCB-277F237C68F5}";
constexpr const char *kTagOpen = "{CCE6F36F-A548-4103-BC91-2DF10E7B195D}";
constexpr const char *kTagPrepare = "{65BEC32B-4C09-4EEF-BECF-73B9DDE9DD0B}";
constexpr const char *kTagExecute = "{C556066A-A82A-43EE-BB3D-F55EFA1992DA}";
constexpr const char *kTagFetch = "{936A3EA0-2122-4E9C-B558-4C21D0E222D3}";
constexpr const char *kTagHit = "{653B955A-80EB-4F2D-8F2B-47775E2E5832}";

constexpr const char *kTagCount = "{538AF3C6-E1B3-43F7-8C1A-B8832002B3E8}";
constexpr const char *kTagCountExecute = "{FE2B2404-009E-452E-9057-0D6774D69BAD}";
constexpr const char *kTagCountFetch = "{9E094E84-B805-48E8-B0E4-BC203612DDB9}";

// The last ID given out: no more rows than that, and cheap to ask.
constexpr const char *kLastIdSql = "SELECT GEN_ID(GEN_ENTRIES_ID, 0) FROM RDB$DATABASE";

// A full read costs about as much as per-folder queries over half the rows; switching
// after a quarter keeps the loss small both for a small branch and for a large one.
constexpr std::int64_t kBudgetShare = 4;

// Above this many rows let through, the walk of the whole branch costs no more.
constexpr std::size_t kMaxCandidates = 20000;

TQORBContext &OpenContext(TQORBDatabase *database)
{
    if (!CheckConsistency(database != nullptr && database->Context() != nullptr, kTagOpen))
        throw QrbError(QStringLiteral("The catalogue is not open."));
    return *database->Context();
}

std::int64_t LastEntryID(TQORBContext &context)
{
    EngineStatement read;
    if (!read.Prepare(context.Database(), context.Transaction(), kLastIdSql, kTagCount)
        || !read.Execute(context.Transaction(), kTagCountExecute) || !read.Fetch(kTagCountFetch))
        return 0;
    const std::int64_t id = read.Int64(0);
    read.CloseCursor();
    return id;
}

} // namespace

SearchReceiver CollectInto(TQORBFileList &list)
{
    return [&list](FilePtr hit) { list.Add(std::move(hit)); };
}

SearchWalker::SearchWalker(TSearchingParams &params, ReadingMode reading)
    : m_params(params), m_database(*params.Database), m_filter(params), m_imageTried(reading == ReadingMode::PerFolder),
      m_reading(reading)
{
    TQORBContext &context = OpenContext(params.Database);
    const QByteArray sql = "SELECT " + SearchEntries::Columns(params)
                           + ", (SELECT FIRST 1 c.ID FROM TBL_ENTRIES c WHERE c.ParentID = e.ID) "
                             "FROM TBL_ENTRIES e WHERE (e.ParentID = ?) AND (e.ID <> 0)";
    m_readChildren.Prepare(context.Database(), context.Transaction(), sql.constData(), kTagPrepare);
    // From the top the whole catalogue is the branch.
    if (params.FolderID != 0) {
        m_lastId = LastEntryID(context);
        m_queryBudget = m_lastId / kBudgetShare;
    }
}

void SearchWalker::Run()
{
    QString path = m_database.GetEntryPath(m_params.FolderID, 0);
    path.chop(1); // the final "\"
    m_prefiltered = false;
    if (!SearchCandidates(path))
        SearchFolder(m_params.FolderID, path);
}

bool SearchWalker::SearchCandidates(const QString &path)
{
    if (m_reading == ReadingMode::PerFolder || !m_params.ScanSubfolders)
        return false;
    const SearchPrefilter prefilter(m_params);
    if (!prefilter.Usable())
        return false;
    TQORBContext &context = OpenContext(&m_database);
    // The engine reads the whole catalogue to leave rows out: for a small branch the
    // walk costs less.
    if (m_reading == ReadingMode::Adaptive && m_params.FolderID != 0
        && CandidateBranch::EstimateRows(context, m_params.FolderID, m_lastId) < m_queryBudget)
        return false;
    // Counted on from what earlier searches under the same control counted (a library).
    const std::int64_t counted = m_params.Scanned();
    CandidateBranch branch;
    if (!branch.Read(context, m_params, prefilter, path, kMaxCandidates))
        return m_params.Stopped(); // stopped: nothing is left to walk
    m_prefiltered = true;
    const SearchEntries &entries = branch.Entries();
    for (const CandidateBranch::Candidate &candidate : branch.InWalkOrder()) {
        if (m_params.Stopped())
            return true;
        const SearchEntry &entry = entries.Row(candidate.Row);
        Examine(entry, entries.Name(entry), candidate.ParentPath);
    }
    if (m_params.Stopped())
        return true;
    const std::int32_t rows = CandidateBranch::CountBranch(context, m_params.FolderID);
    m_params.Control->RaiseCounter(counted + rows);
    return true;
}

void SearchWalker::ReadChildren(std::int32_t id, SearchEntries &children)
{
    // The rows are all read before any is examined: a hit's reads may commit the
    // transaction (every 1000 operations), which would close an open cursor.
    children.Clear();
    TQORBContext &context = OpenContext(&m_database);
    m_readChildren.SetLong(0, id);
    if (!m_readChildren.Execute(context.Transaction(), kTagExecute))
        return;
    while (m_readChildren.Fetch(kTagFetch)) {
        if (m_params.Stopped()) { // a large folder is a long read
            m_readChildren.CloseCursor();
            return;
        }
        children.Append(m_readChildren, m_params.FileDate);
        children.Row(children.Count() - 1).HasChildren =
            !m_readChildren.IsNull(SearchEntries::kColumnCount);
    }
    // Sorted here: the engine's sort costs more than the query, and an ORDER BY on
    // the key would walk the key index over every row of the catalogue.
    children.SortByID();
    m_queried += static_cast<std::int64_t>(children.Count());
}

bool SearchWalker::UseImage()
{
    if (m_image || m_imageTried || !m_params.ScanSubfolders || m_queried < m_queryBudget)
        return m_image.has_value();
    m_imageTried = true;
    m_image.emplace();
    if (!m_image->Read(OpenContext(&m_database), m_params))
        m_image.reset();
    return m_image.has_value();
}

void SearchWalker::SearchFolder(std::int32_t id, const QString &path)
{
    if (UseImage()) {
        const CatalogueImage::RowSlot slot = m_image->SlotOf(id);
        if (slot != CatalogueImage::kNoSlot)
            SearchImageFolder(slot, path);
        return;
    }
    SearchEntries children;
    ReadChildren(id, children);
    for (const SearchEntry &child : children.Rows()) {
        if (m_params.Stopped())
            break;
        const QString entryPath = Examine(child, children.Name(child), path);
        // Below an entry that failed too: the tests judge only the entry itself.
        if (m_params.ScanSubfolders && child.HasChildren)
            SearchFolder(child.ID, entryPath);
    }
}

void SearchWalker::SearchImageFolder(CatalogueImage::RowSlot slot, const QString &path)
{
    const SearchEntries &entries = m_image->Entries();
    for (const std::uint32_t row : m_image->Children(slot)) {
        if (m_params.Stopped())
            break;
        const SearchEntry &child = entries.Row(row);
        const QString entryPath = Examine(child, entries.Name(child), path);
        if (child.HasChildren)
            SearchImageFolder(row, entryPath);
    }
}

QString SearchWalker::Examine(const SearchEntry &entry, QByteArrayView name, const QString &path)
{
    const QString text = QString::fromUtf8(name);
    QString entryPath = path + QLatin1Char('\\') + text;
    m_params.CountEntry(entryPath);
    QString note;
    if (m_filter.Passes(entry, text) && (!m_params.ContentGiven || FindContent(entry, note)))
        AddHit(entry.ID, note);
    return entryPath;
}

bool SearchWalker::FindContent(const SearchEntry &found, QString &note)
{
    const FilePtr file = TQORBFile::Acquire(found.ID);
    TQORBFile &entry = *file;
    entry.AttachType = found.AttachType;
    if (found.HasNotes && m_database.ReadNotes(entry)
        && (m_filter.FindIn(entry.Comment.toUtf8(), m_params.NoteComment, note)
            || m_filter.FindIn(entry.Properties.toUtf8(), m_params.NoteProperties, note)))
        return true;
    // Image and sound previews are binary: only a cached text is searched.
    if (entry.AttachType != atText)
        return false;
    m_database.ReadAttach(entry);
    return m_filter.FindIn(entry.AttachData, m_params.NoteAttach, note);
}

void SearchWalker::AddHit(std::int32_t id, const QString &note)
{
    DeliverSearchHit(m_database, m_params, id, note);
}

void DeliverSearchHit(TQORBDatabase &database, TSearchingParams &params, std::int32_t id,
                      const QString &note)
{
    Guarded(kTagHit, [&] {
        const std::uint32_t found = ++params.Found;
        FilePtr hit = TQORBFile::Acquire(id);
        database.ReadEntry(*hit);
        database.ReadNotes(*hit);
        database.ReadAttach(*hit);
        hit->SearchNote = note;
        if (params.Receiver)
            params.Receiver(std::move(hit));
        if (found >= params.SearchLimit)
            params.Control->RequestStop();
    });
}

void RunSearch(TQORBDatabase &database, TSearchingParams &params, RunControl &control)
{
    const JobScope job(control);
    params.Database = &database;
    params.Control = &control;
    Guarded(kTagThread, [&] {
        SearchWalker walker(params);
        walker.Run();
        database.Commit(); // ends the reading transaction; nothing was changed
    });
}

} // namespace quorbis

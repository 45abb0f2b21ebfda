#include "search/SearchWalker.h"

#include "catalogue/QORBContext.h"
#include "catalogue/QORBDatabase.h"
#include "search/FindTextContext.h"
#include "shell/ErrorReport.h"

#include <cmath>

namespace {

constexpr const char *kTagThread = "{1CF68D3D-7A1F-4CDD-8FCB-277F237C68F5}";
constexpr const char *kTagResults = "{DA67D871-3328-465A-B10E-86558D1FB423}";
constexpr const char *kTagOpen = "{CCE6F36F-A548-4103-BC91-2DF10E7B195D}";
constexpr const char *kTagPrepare = "{65BEC32B-4C09-4EEF-BECF-73B9DDE9DD0B}";
constexpr const char *kTagExecute = "{C556066A-A82A-43EE-BB3D-F55EFA1992DA}";
constexpr const char *kTagFetch = "{936A3EA0-2122-4E9C-B558-4C21D0E222D3}";
constexpr const char *kTagHit = "{653B955A-80EB-4F2D-8F2B-47775E2E5832}";

// The columns of the catalogue's own child listing, then the ID of any one child.
constexpr const char *kReadChildrenSql =
    "SELECT e.Attributes, e.Created, e.Modified, e.Accessed, e.FileSize, e.Name, "
    "e.AttachType, e.ParentID, e.ID, "
    "(SELECT FIRST 1 c.ID FROM TBL_ENTRIES c WHERE c.ParentID = e.ID) "
    "FROM TBL_ENTRIES e WHERE (e.ParentID = ?) AND (e.ID <> 0)";

constexpr std::int64_t kKilobyte = 1024;

TQORBContext &OpenContext(TQORBDatabase *database)
{
    if (!CheckConsistency(database != nullptr && database->Context() != nullptr, kTagOpen))
        throw QrbError(QStringLiteral("The catalogue is not open."));
    return *database->Context();
}

TDateTime EntryDate(const TQORBFile &entry, std::int32_t kind)
{
    switch (kind) {
    case 1: return entry.Created;
    case 2: return entry.Modified;
    default: return entry.Accessed;
    }
}

} // namespace

TSearchWalker::TSearchWalker(TSearchingParams &params)
    : m_params(params), m_database(*params.Database)
{
    TQORBContext &context = OpenContext(params.Database);
    if (params.FileSize > 0) {
        m_sizeFrom = std::max(0, params.FileSizeFrom) * kKilobyte;
        m_sizeUpto = std::max(0, params.FileSizeUpto) * kKilobyte;
    }
    m_readChildren.Prepare(context.Database(), context.Transaction(), kReadChildrenSql,
                           kTagPrepare);
}

void TSearchWalker::Run()
{
    QString path = m_database.GetEntryPath(m_params.FolderID, 0);
    path.chop(1); // the final "\"
    SearchFolder(m_params.FolderID, path);
}

void TSearchWalker::ReadChildren(std::int32_t id, std::vector<TChild> &children)
{
    // The rows are all read before any is examined: a hit's reads may commit the
    // transaction (every 1000 operations), which would close an open cursor.
    children.clear();
    TQORBContext &context = OpenContext(&m_database);
    m_readChildren.SetLong(0, id);
    if (!m_readChildren.Execute(context.Transaction(), kTagExecute))
        return;
    while (m_readChildren.Fetch(kTagFetch)) {
        TQORBFilePtr file = TQORBFile::Acquire(m_readChildren.Long(8));
        file->Attributes = static_cast<std::uint32_t>(m_readChildren.Long(0));
        file->Created = m_readChildren.Timestamp(1);
        file->Modified = m_readChildren.Timestamp(2);
        file->Accessed = m_readChildren.Timestamp(3);
        file->FileSize = m_readChildren.Int64(4);
        file->Name = QString::fromUtf8(m_readChildren.Text(5));
        file->AttachType = m_readChildren.Char(6);
        file->ParentID = m_readChildren.Long(7);
        children.push_back({std::move(file), !m_readChildren.IsNull(9)});
    }
}

void TSearchWalker::SearchFolder(std::int32_t id, const QString &path)
{
    std::vector<TChild> children;
    ReadChildren(id, children);
    for (const TChild &child : children) {
        if (m_params.Stopped)
            break;
        const TQORBFile &entry = *child.File;
        const QString entryPath = path + QLatin1Char('\\') + entry.Name;
        m_params.CountEntry(entryPath);
        QString note;
        if (PassesFilters(entry) && (!m_params.ContentGiven || FindContent(*child.File, note)))
            AddHit(entry.ID, note);
        // Below an entry that failed too: the tests judge only the entry itself.
        if (m_params.ScanSubfolders && child.HasChildren)
            SearchFolder(entry.ID, entryPath);
    }
}

bool TSearchWalker::PassesFilters(const TQORBFile &entry) const
{
    if (!m_params.IncludeMasks.isEmpty() && !MatchesMasks(entry.Name, m_params.IncludeMasks))
        return false;
    if (!m_params.ExcludeMasks.isEmpty() && MatchesMasks(entry.Name, m_params.ExcludeMasks))
        return false;
    if (m_sizeFrom > 0 && entry.FileSize < m_sizeFrom)
        return false;
    if (m_sizeUpto > 0 && entry.FileSize > m_sizeUpto)
        return false;
    return PassesDate(entry) && PassesAttach(entry.AttachType);
}

bool TSearchWalker::PassesDate(const TQORBFile &entry) const
{
    if (m_params.FileDate <= 0)
        return true;
    const TDateTime date = EntryDate(entry, m_params.FileDate);
    // The lower bound is the start of its day; the upper bound is rounded up to a
    // whole day, so a bound at midnight leaves out the rest of that day.
    if (m_params.FileDateFrom > 0 && date < std::floor(m_params.FileDateFrom))
        return false;
    return !(m_params.FileDateUpto > 0 && date > std::ceil(m_params.FileDateUpto));
}

bool TSearchWalker::PassesAttach(char attachType) const
{
    switch (m_params.AttachType) {
    case saNone: return attachType == atNone;
    case saSound: return attachType == atSound;
    case saImage: return attachType == atImage;
    case saText: return attachType == atText;
    default: return true;
    }
}

bool TSearchWalker::FindContent(TQORBFile &entry, QString &note)
{
    m_database.ReadNotes(entry);
    if (FindIn(entry.Comment.toUtf8(), m_params.NoteComment, note)
        || FindIn(entry.Properties.toUtf8(), m_params.NoteProperties, note))
        return true;
    // Image and sound previews are binary: only a cached text is searched.
    if (entry.AttachType != atText)
        return false;
    m_database.ReadAttach(entry);
    const bool found = FindIn(entry.AttachData, m_params.NoteAttach, note);
    entry.SetAttachSize(0); // the walk holds no attachment longer than needed
    return found;
}

bool TSearchWalker::FindIn(QByteArrayView text, const QString &noteFormat, QString &note) const
{
    QString excerpt;
    if (!FindTextContext(text, m_params.Content, m_params.MatchCase, m_params.WholeWord, excerpt))
        return false;
    note = noteFormat.isEmpty() ? QString() : noteFormat.arg(excerpt);
    return true;
}

void TSearchWalker::AddHit(std::int32_t id, const QString &note)
{
    Guarded(kTagHit, [&] {
        const std::uint32_t found = ++m_params.Found;
        TQORBFilePtr hit = TQORBFile::Acquire(id);
        m_database.ReadEntry(*hit);
        m_database.ReadNotes(*hit);
        m_database.ReadAttach(*hit);
        hit->SearchNote = note;
        TQORBFile &record = *hit;
        m_params.Results->Add(std::move(hit));
        if (m_params.Receiver)
            m_params.Receiver(record, m_params.Results->Count() - 1);
        if (found >= m_params.SearchLimit)
            m_params.Stopped = true;
    });
}

void SearchThread(TSearchingParams &params)
{
    Guarded(kTagThread, [&] {
        if (!CheckConsistency(params.Results != nullptr, kTagResults))
            return;
        TSearchWalker walker(params);
        walker.Run();
    });
}

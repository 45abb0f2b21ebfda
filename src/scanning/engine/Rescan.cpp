#include "scanning/engine/Rescan.h"

#include "catalogue/CatalogueText.h"
#include "catalogue/EngineStatement.h"
#include "catalogue/RenamedEntries.h"
#include "catalogue/UnfinishedMark.h"
#include "catalogue/UserCommentMarks.h"
#include "entry/PropertyList.h"
#include "scanning/engine/DiskName.h"
#include "scanning/engine/FolderScanner.h"
#include "scanning/engine/ScanFilters.h"
#include "scanning/engine/ScanOptionsStore.h"
#include "shell/ErrorReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quorbis {

namespace {

// Entry operations that must land in one transaction: CreateEntry with WriteEntry,
// WriteNotes and WriteAttach for a folder, with the naming WriteEntry for a file.
constexpr int kCreateAndWrite = 4;
constexpr int kCreateAndName = 2;

const QString kPathProperty = QStringLiteral("PATH");

bool IsDots(const QByteArray &name)
{
    return name == "." || name == "..";
}

// A date-time as the catalogue keeps it (whole seconds), to compare disk with row.
DateTime Stored(DateTime value)
{
    return DecodeTimestamp(EncodeTimestamp(value));
}

bool SameColumns(const TQORBFile &row, const TQORBFile &disk)
{
    return row.Attributes == disk.Attributes && row.Created == Stored(disk.Created)
           && row.Modified == Stored(disk.Modified) && row.Accessed == Stored(disk.Accessed);
}

// The root's property text with PATH set to path and the unfinished mark on or off;
// every other line as it was.
QString RootProperties(const QString &properties, const QString &path, bool unfinished)
{
    QStringList lines;
    bool pathSet = false;
    for (const PropertyLine &line : SplitProperties(properties)) {
        if (line.first == kUnfinishedMarkName && line.second == kUnfinishedMarkValue)
            continue;
        if (line.first == kPathProperty) {
            if (pathSet)
                continue;
            lines << kPathProperty + QLatin1Char('=') + path;
            pathSet = true;
            continue;
        }
        lines << (line.first.isEmpty() ? line.second : line.first + QLatin1Char('=') + line.second);
    }
    if (!pathSet)
        lines.prepend(kPathProperty + QLatin1Char('=') + path);
    if (unfinished)
        lines << kUnfinishedMarkName + QLatin1Char('=') + kUnfinishedMarkValue;
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

Rescan::Rescan(TQORBDatabase &database, std::int32_t rootId, ExtractorFunction chain)
    : m_database(database), m_rootId(rootId), m_chain(chain), m_reader(chain)
{
    m_params.Database = &database;
    m_params.RootID = rootId;
}

Rescan::~Rescan() = default;

bool Rescan::IsVolumeRoot(TQORBDatabase &database, std::int32_t id)
{
    if (id <= 0)
        return false;
    const FilePtr entry = TQORBFile::Acquire(id);
    return database.ReadEntry(*entry) && (entry->Attributes & faVolume) != 0;
}

QString Rescan::RecordedPath(TQORBDatabase &database, std::int32_t rootId)
{
    const FilePtr root = TQORBFile::Acquire(rootId);
    if (!database.ReadNotes(*root))
        return {};
    for (const PropertyLine &line : SplitProperties(root->Properties)) {
        if (line.first == kPathProperty && !line.second.isEmpty())
            return line.second.size() > 1 && line.second.endsWith(QLatin1Char('/')) ? line.second.chopped(1)
                                                                                     : line.second;
    }
    return {};
}

bool Rescan::Run(const QString &path, const ScanSettings &fallback, RunControl &control)
{
    const JobScope job(control);
    m_params.Control = &control;
    Prepare(path, fallback);
    MarkRoot(true, m_params.RootPath);
    m_database.Commit(); // the mark holds from here on, should the rescan be killed
    FolderListing listing(QFile::encodeName(m_params.RootPath), m_params.Control);
    if (!listing.IsOpen())
        throw QrbError(QStringLiteral("%1 cannot be read").arg(m_params.RootPath));
    RescanFolder(listing, m_rootId, {});
    const bool completed = !m_params.Stopped();
    if (completed)
        MarkRoot(false, m_params.RootPath);
    m_database.Commit();
    return completed;
}

void Rescan::Prepare(const QString &path, const ScanSettings &fallback)
{
    if (!IsVolumeRoot(m_database, m_rootId))
        throw QrbError(QStringLiteral("%1 is not a volume folder (a folder made by a scan)").arg(m_rootId));
    const QString given = path.trimmed();
    const QString folder = given.isEmpty() ? RecordedPath(m_database, m_rootId)
                                           : QDir::cleanPath(QFileInfo(given).absoluteFilePath());
    if (folder.isEmpty())
        throw QrbError(QStringLiteral("the volume has no recorded path; give the folder to scan"));
    if (!QFileInfo(folder).isDir())
        throw QrbError(QStringLiteral("%1 is not a folder").arg(folder));
    std::optional<ScanSettings> stored = ScanOptionsStore::Load(m_database, m_rootId);
    m_usedStored = stored.has_value();
    ScanSettings settings = stored ? *stored : fallback;
    settings.FolderPath = folder;
    VolumeScan::FillParams(settings, m_params);
    if (!m_usedStored) { // from now on the volume is rescanned as it was this time
        ScanOptionsStore::Save(m_database, m_rootId, settings);
        UserCommentMarks::MarkUnknownUpToNow(m_database, m_rootId);
    }
    m_writer = std::make_unique<ScanEntryWriter>(m_database, ScanEntryWriter::WriteMode::Direct);
    m_userComments = UserCommentMarks::ReadAll(m_database);
    m_renamed = RenamedEntries::ReadAll(m_database);
    m_unknownCommentsUpTo = UserCommentMarks::UnknownUpTo(m_database, m_rootId);
}

void Rescan::MarkRoot(bool unfinished, const QString &path)
{
    const FilePtr root = TQORBFile::Acquire(m_rootId);
    if (!m_database.ReadNotes(*root))
        return;
    const QString properties = RootProperties(root->Properties, path, unfinished);
    if (properties == root->Properties)
        return;
    root->Properties = properties;
    m_database.WriteNotes(*root);
}

void Rescan::RescanFolder(FolderListing &listing, std::int32_t folderId, const FolderPath &folder)
{
    CataloguedChildren children(m_database, folderId, m_renamed);
    QByteArray rawName;
    while (!m_params.Stopped() && listing.Next(rawName))
        RescanName(listing, rawName, folderId, folder, children);
    // Only a listing read to its end tells which names have vanished.
    if (m_params.Stopped() || !listing.IsOpen())
        return;
    for (const CataloguedChildren::Unmet &unmet : children.Unmatched())
        RemoveEntry(*unmet.row);
}

void Rescan::RescanName(FolderListing &listing, const QByteArray &rawName, std::int32_t folderId,
                        const FolderPath &folder, CataloguedChildren &children)
{
    const QString name = QFile::decodeName(rawName);
    const QString path = m_params.RootPath + folder.text + name;
    m_params.CountName(path);
    DiskEntry entry;
    if (IsDots(rawName) || !listing.Stat(rawName, entry))
        return;
    const bool isFolder = entry.Kind == DiskEntry::EntryKind::Folder;
    if (!isFolder && !PassesScanFilters(m_params, name, entry))
        return;
    const TQORBFile *old = children.TakeMatch(name, isFolder);
    // What makes a rescan fast: an unchanged file is neither read nor written.
    if (old && !isFolder && old->FileSize == entry.Size && old->Modified == Stored(entry.Modified)) {
        ++m_summary.Unchanged;
        return;
    }
    const FilePtr fresh = TQORBFile::Acquire();
    FolderScanner::FillRecord(*fresh, entry, name, folderId);
    if (!IsValidUtf8(rawName))
        fresh->AddProperty(kRawNameProperty, EscapeRawName(rawName));
    if (isFolder) {
        if (old)
            UpdateFolder(listing, rawName, *old, *fresh, folder);
        else
            AddFolder(listing, rawName, *fresh, folder);
        return;
    }
    const QByteArray rawPath = QFile::encodeName(m_params.RootPath) + folder.raw + rawName;
    if (old)
        UpdateFile(entry, rawPath, *old, *fresh);
    else
        AddFile(entry, rawPath, *fresh);
}

void Rescan::KeepCaption(const TQORBFile &old, TQORBFile &fresh) const
{
    if (m_renamed.count(old.ID) != 0)
        fresh.Name = old.Name;
}

void Rescan::UpdateFolder(FolderListing &listing, const QByteArray &rawName, const TQORBFile &old,
                          TQORBFile &fresh, const FolderPath &folder)
{
    fresh.ID = old.ID;
    const QString diskName = fresh.Name;
    KeepCaption(old, fresh);
    if (!SameColumns(old, fresh))
        m_database.WriteEntry(fresh); // its comment and properties stay as they are
    if (!m_params.ScanSubfolders)
        return;
    FolderListing subfolder(listing, rawName);
    RescanFolder(subfolder, fresh.ID,
                 {folder.text + diskName + QLatin1Char('/'), folder.raw + rawName + '/'});
}

void Rescan::AddFolder(FolderListing &listing, const QByteArray &rawName, TQORBFile &fresh,
                       const FolderPath &folder)
{
    // Complete before its contents: a rescan killed inside it finds it next time.
    m_writer->KeepTogether(kCreateAndWrite);
    fresh.ID = m_writer->CreateEntry(fresh.ParentID);
    if (fresh.ID < 0)
        return;
    m_writer->WriteEntry(fresh);
    ++m_summary.Added;
    if (!m_params.ScanSubfolders)
        return;
    FolderListing subfolder(listing, rawName);
    RescanFolder(subfolder, fresh.ID,
                 {folder.text + fresh.Name + QLatin1Char('/'), folder.raw + rawName + '/'});
}

void Rescan::UpdateFile(const DiskEntry &entry, const QByteArray &rawPath, const TQORBFile &old,
                        TQORBFile &fresh)
{
    fresh.ID = old.ID;
    // Archive members are listed again by the chain.
    std::vector<std::int32_t> members;
    m_database.ReadChildIDs(old.ID, members);
    for (const std::int32_t member : members)
        m_database.DeleteEntry(member);
    ReadFile(entry, rawPath, fresh);
    KeepCaption(old, fresh);
    // A comment the user wrote stays, even an emptied one; one of unknown origin
    // (written before comments were marked) stays unless it is empty.
    const bool userWrote = m_userComments.count(old.ID) != 0;
    if (userWrote || old.ID <= m_unknownCommentsUpTo) {
        const FilePtr notes = TQORBFile::Acquire(old.ID);
        m_database.ReadNotes(*notes);
        if (userWrote || !notes->Comment.isEmpty())
            fresh.Comment = notes->Comment;
    }
    m_database.WriteNotes(fresh);
    m_database.WriteAttach(fresh);
    // Size and time last: until then it still looks changed. Stopped while the file
    // was read (an archive listed only up to some member), it keeps the old ones,
    // so that the next rescan reads it again.
    if (!m_params.Stopped())
        m_database.WriteEntry(fresh);
    ++m_summary.Changed;
}

void Rescan::AddFile(const DiskEntry &entry, const QByteArray &rawPath, TQORBFile &fresh)
{
    ++m_summary.Added;
    if (entry.Kind != DiskEntry::EntryKind::RegularFile || m_params.QuickMode() || m_chain == nullptr) {
        m_writer->InsertEntry(fresh); // one statement: there or not
        return;
    }
    // The chain may hang archive members below the row, so it exists first.
    m_writer->KeepTogether(kCreateAndName);
    fresh.ID = m_writer->CreateEntry(fresh.ParentID);
    if (fresh.ID < 0)
        return;
    m_writer->NameEntry(fresh); // as not yet read, until the chain has run to its end
    ReadFile(entry, rawPath, fresh);
    if (m_params.Stopped())
        m_writer->WritePartly(fresh);
    else
        m_writer->WriteEntry(fresh);
}

void Rescan::ReadFile(const DiskEntry &entry, const QByteArray &rawPath, TQORBFile &file)
{
    // Only regular files are ever opened: links, FIFOs and devices are listed only.
    if (entry.Kind != DiskEntry::EntryKind::RegularFile || m_params.QuickMode() || m_chain == nullptr)
        return;
    const QString path = QFile::decodeName(rawPath);
    // Given up (reads abandoned), the file keeps what it had: the walk is stopped.
    m_reader.Run(m_alias.PathFor(path, rawPath, file.Name), file, m_params);
}

void Rescan::RemoveEntry(const TQORBFile &old)
{
    m_summary.Removed += CountBranch(old);
    m_database.DeleteEntry(old.ID); // the whole branch in one statement
}

std::int64_t Rescan::CountBranch(const TQORBFile &entry)
{
    if (!entry.IsFolder())
        return 1;
    TQORBFileList children;
    m_database.ReadChildren(entry.ID, children);
    std::int64_t count = 1;
    for (const auto &child : children)
        count += CountBranch(*child);
    return count;
}

} // namespace quorbis

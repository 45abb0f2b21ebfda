#include "tools/CatalogueTools.h"


#include "catalogue/BookmarkList.h"
#include "catalogue/CatalogueAddress.h"
#include "catalogue/CatalogueFileCheck.h"
#include "catalogue/EngineAttachment.h"
#include "catalogue/EngineStatus.h"
#include "catalogue/ServerLogins.h"
#include "catalogue/ServerValidation.h"
#include "catalogue/UnfinishedMark.h"
#include "shell/ShrUtils.h"

#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace quorbis {

namespace {


const QString kPasswordValue = QStringLiteral("DB_PASSWORD");
const QString kBookmarksValue = QStringLiteral("DB_BOOKMARKS_LIST");

using IdMap = std::map<std::int32_t, std::int32_t>;

// A file descriptor closed when it goes.
class FileDescriptor {
public:
    FileDescriptor(const QString &path, int flags)
        : m_fd(::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC))
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    bool Sync() const { return m_fd >= 0 && ::fsync(m_fd) == 0; }
    // The engine's own lock on a file it has attached is an flock(); holding ours
    // keeps any other attach away until this descriptor closes.
    bool LockExclusive() const { return m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0; }

private:
    int m_fd;
};

// One record, read whole from source and written as a new child of targetParent;
// its new ID, -1 when the target refused the row.
std::int32_t CopyEntry(TQORBDatabase &target, std::int32_t targetParent, TQORBDatabase &source,
                       TQORBFile &file)
{
    source.ReadEntry(file);
    source.ReadNotes(file);
    source.ReadAttach(file);
    file.ID = target.CreateEntry(targetParent);
    if (file.ID < 0)
        return -1;
    target.WriteEntry(file);
    target.WriteNotes(file);
    target.WriteAttach(file);
    return file.ID;
}

// The values a compressed catalogue keeps: the password hash as it is, and the
// bookmarks of the folders that were copied, pointing to their new IDs.
struct KeptValues {
    QString PasswordHash;
    QByteArray Bookmarks;
};

KeptValues RenumberedValues(TQORBDatabase &source, const IdMap &idMap)
{
    QByteArray stream;
    source.ReadValue(kBookmarksValue, &stream);
    BookmarkList renumbered;
    for (const Bookmark &bookmark : BookmarkList::Load(stream).Items) {
        const auto found = idMap.find(bookmark.FolderId);
        if (found != idMap.end())
            renumbered.Items.push_back({bookmark.Caption, found->second});
    }
    return {source.ReadValue(kPasswordValue), renumbered.Save()};
}

void WriteValues(TQORBDatabase &target, const KeptValues &values)
{
    target.WriteValue(kPasswordValue, nullptr, values.PasswordHash);
    target.WriteValue(kBookmarksValue, &values.Bookmarks, QString());
}

// Read back after the commit: a write or commit the engine refused on the way (a
// full disk) was reported, not returned, and such a copy must not take the
// catalogue's place.
bool HoldsEverything(TQORBDatabase &target, const IdMap &idMap, const KeptValues &values)
{
    QByteArray bookmarks;
    return CountBranch(target, 0) == static_cast<std::int64_t>(idMap.size())
        && target.ReadValue(kPasswordValue) == values.PasswordHash
        && target.ReadValue(kBookmarksValue, &bookmarks) == QString() && bookmarks == values.Bookmarks;
}

const char kLocalOnlyText[] =
    "the catalogue is on a server: compress and the mending of repair work on a local file; run them on "
    "the server's machine while no client has the catalogue open";

// The last part of a catalogue's local path, or of its path or alias on a server.
QString CatalogueFileName(const QString &fileName)
{
    const auto address = CatalogueAddress::Parse(fileName);
    return QFileInfo(address ? address->Path() : fileName).fileName();
}

// Opens source for reading with the given password request; the tool's result when
// it cannot.
JobResult OpenSource(TQORBDatabase &source, const QString &fileName, const PasswordRequest &password)
{
    if (password)
        source.SetPasswordRequest(password);
    if (source.Open(fileName, TQORBDatabase::Access::ReadOnly))
        return JobResult::Ok;
    return source.LastOpenResult() == TQORBDatabase::OpenResult::InUse ? JobResult::InUse
                                                                       : JobResult::Failed;
}

// The result of checking that fileName is a catalogue no one has attached.
JobResult CheckFree(const QString &fileName)
{
    // A catalogue on a server is shared: the server's own locking holds there.
    if (CatalogueAddress::IsServerName(fileName))
        return JobResult::Ok;
    if (!QFileInfo(fileName).isFile())
        return JobResult::Failed;
    return TQORBDatabase::CanOpenExclusive(fileName) ? JobResult::Ok : JobResult::InUse;
}

// Builds the renumbered copy of path in packed. created tells whether packed was
// made by this run (a leftover one in use elsewhere is not).
JobResult BuildPacked(const QString &path, const QString &packed, RunControl &progress,
                      const PasswordRequest &password, bool &created)
{
    TQORBDatabase source;
    const JobResult opened = OpenSource(source, path, password);
    if (opened != JobResult::Ok)
        return opened;
    created = TQORBDatabase::CreateDatabase(packed);
    TQORBDatabase target;
    if (!created || !target.Open(packed))
        return JobResult::Failed;
    IdMap idMap;
    if (!CopyChildren(target, 0, source, 0, QString(), progress, &idMap))
        return JobResult::Failed;
    if (progress.StopRequested())
        return JobResult::Cancelled;
    const KeptValues values = RenumberedValues(source, idMap);
    WriteValues(target, values);
    target.Commit();
    return HoldsEverything(target, idMap, values) ? JobResult::Ok : JobResult::Failed;
}

// Makes the rename itself durable. The new file is in place already, so a folder that
// cannot be synced changes nothing of the result.
void SyncFolderOf(const QString &path)
{
    FileDescriptor(QFileInfo(path).absolutePath(), O_RDONLY | O_DIRECTORY).Sync();
}

// Puts packed in path's place with one rename, once packed is on disk: at every
// moment one whole catalogue carries the name.
JobResult ReplaceWithPacked(const QString &path, const QString &packed)
{
    const FileDescriptor original(path, O_RDWR);
    if (!original.LockExclusive())
        return JobResult::InUse;
    QFile::setPermissions(packed, QFile::permissions(path));
    if (!FileDescriptor(packed, O_RDONLY).Sync())
        return JobResult::Failed;
    if (::rename(QFile::encodeName(packed).constData(), QFile::encodeName(path).constData()) != 0)
        return JobResult::Failed;
    SyncFolderOf(path);
    return JobResult::Ok;
}

void AddSizes(TQORBDatabase &catalogue, std::int32_t folderId, const QString &displayPath,
              RunControl &progress)
{
    std::vector<std::int32_t> ids;
    catalogue.ReadChildIDs(folderId, ids);
    for (const std::int32_t id : ids) {
        if (progress.StopRequested())
            return;
        const FilePtr file = TQORBFile::Acquire(id);
        if (!catalogue.ReadEntry(*file))
            continue;
        const QString path = displayPath + QLatin1Char('\\') + file->Name;
        progress.Advance(path, file->FileSize);
        if (file->IsFolder())
            AddSizes(catalogue, id, path, progress);
    }
}

// Copies folderId's contents into a new catalogue at path; created tells whether this
// run made the file. A cancelled copy is kept as far as it went. One that the target
// did not take whole (a write the engine refused is reported, not returned) fails.
JobResult BuildExport(TQORBDatabase &catalogue, std::int32_t folderId, const QString &path,
                      RunControl &progress, bool &created)
{
    created = TQORBDatabase::CreateDatabase(path);
    TQORBDatabase target;
    if (!created || !target.Open(path))
        return JobResult::Failed;
    IdMap idMap;
    if (!CopyChildren(target, 0, catalogue, folderId, QString(), progress, &idMap))
        return JobResult::Failed;
    target.Commit();
    if (CountBranch(target, 0) != static_cast<std::int64_t>(idMap.size()))
        return JobResult::Failed;
    return progress.StopRequested() ? JobResult::Cancelled : JobResult::Ok;
}

// Puts the finished file built in path's place with one rename, once it is on disk. An
// existing file that was attached meanwhile stays.
bool PutInPlace(const QString &built, const QString &path)
{
    const FileDescriptor existing(path, O_RDWR);
    if (existing.IsOpen() && !existing.LockExclusive())
        return false;
    if (!FileDescriptor(built, O_RDONLY).Sync())
        return false;
    if (::rename(QFile::encodeName(built).constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    SyncFolderOf(path);
    return true;
}

} // namespace

std::int64_t CountBranch(TQORBDatabase &catalogue, std::int32_t parentId)
{
    std::vector<std::int32_t> ids;
    catalogue.ReadChildIDs(parentId, ids);
    std::int64_t count = static_cast<std::int64_t>(ids.size());
    for (const std::int32_t id : ids)
        count += CountBranch(catalogue, id);
    return count;
}

bool CopyChildren(TQORBDatabase &target, std::int32_t targetParent, TQORBDatabase &source,
                  std::int32_t sourceParent, const QString &displayPath, RunControl &progress,
                  std::map<std::int32_t, std::int32_t> *idMap)
{
    std::vector<std::int32_t> ids;
    source.ReadChildIDs(sourceParent, ids);
    for (const std::int32_t oldId : ids) {
        if (progress.StopRequested())
            return true;
        QString path;
        std::int32_t newId = -1;
        {
            // Released before the branch below is copied, so that a deep branch
            // does not hold the attachments of all its ancestors.
            const FilePtr file = TQORBFile::Acquire(oldId);
            newId = CopyEntry(target, targetParent, source, *file);
            if (newId < 0)
                return false;
            path = displayPath + QLatin1Char('\\') + file->Name;
        }
        if (idMap)
            (*idMap)[oldId] = newId;
        progress.Advance(path);
        if (!CopyChildren(target, newId, source, oldId, path, progress, idMap))
            return false;
    }
    return true;
}

JobResult CompressCatalogue(const QString &fileName, RunControl &progress, const PasswordRequest &password)
{
    // The packed copy takes the file's place by a rename, which only the server's
    // own machine can do.
    if (CatalogueAddress::IsServerName(fileName))
        return JobResult::LocalOnly;
    const QString path = QFileInfo(fileName).absoluteFilePath();
    const JobResult free = CheckFree(path);
    if (free != JobResult::Ok)
        return free;
    const QString packed = path + QStringLiteral(".packed");
    bool created = false;
    JobResult result = BuildPacked(path, packed, progress, password, created);
    // A cancel that came while the copy was being finished still keeps the old file.
    if (result == JobResult::Ok && progress.StopRequested())
        result = JobResult::Cancelled;
    if (result == JobResult::Ok)
        result = ReplaceWithPacked(path, packed);
    if (result != JobResult::Ok && created)
        QFile::remove(packed);
    return result;
}

namespace {

// A name beside path for the damaged file that no file has yet.
QString FreeKeepName(const QString &path)
{
    QString name = path + QStringLiteral(".damaged");
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = path + QStringLiteral(".damaged-%1").arg(n);
    return name;
}

// Renames from over to after syncing it, with to's permissions: at every moment
// to names a whole file.
bool RenameOver(const QString &from, const QString &to)
{
    const FileDescriptor existing(to, O_RDWR);
    if (existing.IsOpen() && !existing.LockExclusive())
        return false;
    QFile::setPermissions(from, QFile::permissions(to));
    if (!FileDescriptor(from, O_RDONLY).Sync()
        || ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return false;
    SyncFolderOf(to);
    return true;
}

ValidationResult WithReport(ValidationResult::Outcome outcome, QStringList report)
{
    ValidationResult result;
    result.outcome = outcome;
    result.report = std::move(report);
    return result;
}

// The engine's backup and restore of path into a new file, validated, then put in
// path's place. The result's report tells what went wrong, or nothing.
ValidationResult Rebuild(const QString &path, const ValidationStop &stop)
{
    const QString backup = path + QStringLiteral(".repair-backup");
    const QString rebuilt = path + QStringLiteral(".repairing");
    // What a killed repair left behind is ours to clear.
    QFile::remove(backup);
    QFile::remove(rebuilt);
    ValidationResult made = RebuildCatalogue(path, backup, rebuilt, stop);
    QFile::remove(backup);
    if (made.outcome == ValidationResult::Outcome::Sound)
        made = ValidateCatalogue(rebuilt, ValidationMode::Check, stop);
    if (made.outcome == ValidationResult::Outcome::Sound && stop && stop())
        made.outcome = ValidationResult::Outcome::Stopped;
    if (made.outcome == ValidationResult::Outcome::Sound && !RenameOver(rebuilt, path))
        made = WithReport(ValidationResult::Outcome::Refused,
                          {QStringLiteral("the rebuilt catalogue could not take the damaged one's place")});
    if (made.outcome != ValidationResult::Outcome::Sound)
        QFile::remove(rebuilt);
    return made;
}

constexpr int kMendRuns = 2;

// The engine's mending in place, and when it leaves damage (a page it cannot read,
// damaged fixed pages), the rebuild.
ValidationResult MendOrRebuild(const QString &path, bool fixedPagesDamaged, const ValidationStop &stop)
{
    // Damaged fixed pages are not handed to the engine's validation (it walks them
    // without end), but its backup reads such a file through its pointer pages.
    // The engine changes no page inventory in a run whose walk found anything, even
    // what it then mends (an inventory's first free page, say): a page used but
    // marked free is mended by the run after the one that mended the rest. A mending
    // run counts what it found, so a check tells what is left.
    for (int run = 0; run < kMendRuns && !fixedPagesDamaged; ++run) {
        const ValidationResult mended = ValidateCatalogue(path, ValidationMode::Mend, stop);
        if (mended.outcome == ValidationResult::Outcome::Stopped || mended.outcome == ValidationResult::Outcome::Refused)
            return mended;
        const ValidationResult left = ValidateCatalogue(path, ValidationMode::Check, stop);
        if (left.outcome == ValidationResult::Outcome::Sound)
            return WithReport(ValidationResult::Outcome::Sound, {QStringLiteral("mended by the engine")});
        if (left.outcome != ValidationResult::Outcome::Damaged)
            return left;
    }
    ValidationResult rebuilt = Rebuild(path, stop);
    if (rebuilt.outcome == ValidationResult::Outcome::Sound)
        return WithReport(ValidationResult::Outcome::Sound, {QStringLiteral("rebuilt from what the engine could read")});
    if (rebuilt.outcome == ValidationResult::Outcome::Damaged || rebuilt.outcome == ValidationResult::Outcome::Refused)
        rebuilt = WithReport(ValidationResult::Outcome::Damaged,
                             {QStringLiteral("the engine could not rebuild it from what it can read (%1)")
                                  .arg(rebuilt.report.join(QStringLiteral("; ")))});
    return rebuilt;
}

} // namespace

ValidationResult RepairCatalogue(const QString &fileName, const ValidationStop &stop)
{
    // On a server the engine validates the catalogue while clients stay attached;
    // mending works on the file itself, kept aside first and put back on failure,
    // so only on the machine that holds it.
    if (const auto address = CatalogueAddress::Parse(fileName)) {
        ValidationResult checked = ValidateOnServer(*address, ServerLogins::For(address->Server()));
        if (checked.outcome == ValidationResult::Outcome::Sound)
            checked.report = QStringList{QStringLiteral("validated on the server: no damage found")};
        else if (checked.outcome == ValidationResult::Outcome::Damaged)
            checked.report << QString::fromUtf8(kLocalOnlyText);
        return checked;
    }
    const QString path = QFileInfo(fileName).absoluteFilePath();
    const ValidationResult found = ValidateCatalogue(path, ValidationMode::Check, stop);
    if (found.outcome != ValidationResult::Outcome::Damaged)
        return found;
    // The file as it was is kept aside before anything mends it: nothing is lost,
    // and a repair that fails or is stopped puts it back.
    const QString keep = FreeKeepName(path);
    if (!QFile::copy(path, keep)) {
        QFile::remove(keep);
        return WithReport(ValidationResult::Outcome::Refused,
                          found.report + QStringList{QStringLiteral("no copy of the damaged file could be kept "
                                                                    "beside it; nothing was changed")});
    }
    const bool fixedPagesDamaged = !FileStructureDamage(path).isEmpty();
    ValidationResult result = MendOrRebuild(path, fixedPagesDamaged, stop);
    if (result.outcome != ValidationResult::Outcome::Sound) {
        if (!RenameOver(keep, path))
            result.report << QStringLiteral("the damaged file as it was is kept as %1").arg(QFileInfo(keep).fileName());
        else if (result.outcome != ValidationResult::Outcome::Stopped)
            result.report << QStringLiteral("the file was left as it was");
        return WithReport(result.outcome, found.report + result.report);
    }
    return WithReport(ValidationResult::Outcome::Sound,
                      found.report
                          + QStringList{result.report.join(QString())
                                        + QStringLiteral("; the damaged file is kept as %1")
                                              .arg(QFileInfo(keep).fileName())});
}

JobResult ExportFolder(TQORBDatabase &catalogue, std::int32_t folderId, const QString &newFile,
                       RunControl &progress)
{
    // On a server the new catalogue is made in place (no client can rename a file
    // there), and the server refuses to make one over a file that exists.
    if (CatalogueAddress::IsServerName(newFile)) {
        bool created = false;
        return catalogue.IsOpen() ? BuildExport(catalogue, folderId, newFile, progress, created) : JobResult::Failed;
    }
    const QString path = QFileInfo(newFile).absoluteFilePath();
    // A catalogue in use (this one too) is never replaced.
    if (!catalogue.IsOpen() || (QFileInfo::exists(path) && !TQORBDatabase::CanOpenExclusive(path)))
        return JobResult::Failed;
    // Built beside the target and renamed at the end: a failed or killed run leaves the
    // file in the way as it was, never a partial catalogue under the name asked for.
    const QString building = path + QStringLiteral(".exporting");
    bool created = false;
    JobResult result = BuildExport(catalogue, folderId, building, progress, created);
    if (result != JobResult::Failed && !PutInPlace(building, path))
        result = JobResult::Failed;
    if (result == JobResult::Failed && created)
        QFile::remove(building);
    return result;
}

JobResult ImportCatalogue(TQORBDatabase &catalogue, std::int32_t folderId, const QString &sourceFile,
                          RunControl &progress, std::int32_t *newFolderId, const PasswordRequest &password)
{
    if (newFolderId)
        *newFolderId = 0;
    const JobResult free = CheckFree(sourceFile);
    if (free != JobResult::Ok)
        return free;
    TQORBDatabase source;
    const JobResult opened = OpenSource(source, sourceFile, password);
    if (opened != JobResult::Ok)
        return opened;
    if (!catalogue.IsOpen())
        return JobResult::Failed;

    const FilePtr folder = TQORBFile::Acquire(catalogue.CreateEntry(folderId));
    if (folder->ID < 0)
        return JobResult::Failed;
    folder->Attributes = faDirectory;
    folder->Created = folder->Modified = folder->Accessed = NowDateTime();
    folder->FileSize = 0;
    folder->AttachType = atNone;
    folder->Name = CatalogueFileName(sourceFile);
    // Marked as a scan marks its volume, until the copy has run to its end: a stopped,
    // failed or killed import says so when the catalogue is opened again.
    folder->AddProperty(kUnfinishedMarkName, kUnfinishedMarkValue);
    catalogue.WriteEntry(*folder);
    catalogue.WriteNotes(*folder);
    if (newFolderId)
        *newFolderId = folder->ID;

    if (!CopyChildren(catalogue, folder->ID, source, 0, QString(), progress))
        return JobResult::Failed;
    if (progress.StopRequested())
        return JobResult::Cancelled;
    folder->Properties.clear();
    catalogue.WriteNotes(*folder);
    return JobResult::Ok;
}

JobResult TotalSize(TQORBDatabase &catalogue, std::int32_t folderId, RunControl &progress)
{
    if (!catalogue.IsOpen())
        return JobResult::Failed;
    AddSizes(catalogue, folderId, QString(), progress);
    return progress.StopRequested() ? JobResult::Cancelled : JobResult::Ok;
}

} // namespace quorbis

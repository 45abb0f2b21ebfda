#include "scanning/engine/VolumeVerify.h"

#include "catalogue/CatalogueText.h"
#include "catalogue/EngineStatement.h"
#include "catalogue/QORBDatabase.h"
#include "catalogue/RenamedEntries.h"
#include "entry/PropertyList.h"
#include "scanning/chain/FileChecksum.h"
#include "scanning/engine/Rescan.h"
#include "scanning/engine/ScanFilters.h"
#include "scanning/engine/ScanOptionsStore.h"
#include "scanning/engine/VolumeHealth.h"
#include "scanning/engine/VolumeScan.h"
#include "shell/AbandonableCall.h"
#include "shell/ErrorReport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMultiHash>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <unistd.h>

namespace quorbis {

namespace {

// Bounded so that a stop is answered within one block even on a slow medium.
constexpr std::size_t kBlockSize = 1 << 20;

// A date-time as the catalogue keeps it (whole seconds), to compare disk with row.
DateTime Stored(DateTime value)
{
    return DecodeTimestamp(EncodeTimestamp(value));
}

long ReadWithPread(const QByteArray &, int fd, char *buffer, std::size_t size, std::int64_t offset)
{
    return static_cast<long>(::pread(fd, buffer, size, static_cast<off_t>(offset)));
}

// Closes the descriptor when the read ends, however it ends.
class OpenFile {
public:
    explicit OpenFile(const QByteArray &rawPath) : m_fd(::open(rawPath.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW))
    {
    }
    ~OpenFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
    int Fd() const { return m_fd; }

private:
    int m_fd;
};

QString StoredChecksum(TQORBDatabase &database, std::int32_t id)
{
    const FilePtr notes = TQORBFile::Acquire(id);
    if (!database.ReadNotes(*notes))
        return {};
    for (const PropertyLine &line : SplitProperties(notes->Properties)) {
        if (line.first == kChecksumProperty)
            return line.second.trimmed().toLower();
    }
    return {};
}

} // namespace

// A folder's rows, found by their disk names, and which of them the listing met.
VolumeVerify::VolumeVerify(TQORBDatabase &database, std::int32_t volumeId)
    : m_database(database), m_volumeId(volumeId), m_readBlock(ReadWithPread)
{
    m_params.Database = &database;
    m_params.RootID = volumeId;
}

VerifyResult VolumeVerify::Run(const QString &path, RunControl &control)
{
    const JobScope job(control);
    m_params.Control = &control;
    if (!Rescan::IsVolumeRoot(m_database, m_volumeId))
        throw QrbError(QStringLiteral("%1 is not a volume folder (a folder made by a scan)").arg(m_volumeId));
    const QString given = path.trimmed();
    const QString folder = given.isEmpty() ? Rescan::RecordedPath(m_database, m_volumeId)
                                           : QDir::cleanPath(QFileInfo(given).absoluteFilePath());
    if (folder.isEmpty())
        throw QrbError(QStringLiteral("the volume has no recorded path; give the folder to verify"));
    if (!QFileInfo(folder).isDir())
        throw QrbError(QStringLiteral("%1 is not a folder").arg(folder));
    // The scan's own filters: a file it left out is not "added".
    ScanSettings settings = ScanOptionsStore::Load(m_database, m_volumeId).value_or(ScanSettings{});
    settings.FolderPath = folder;
    VolumeScan::FillParams(settings, m_params);
    m_renamed = RenamedEntries::ReadAll(m_database);
    m_result = {};
    m_result.Folder = folder;
    FolderListing listing(QFile::encodeName(m_params.RootPath), m_params.Control);
    if (!listing.IsOpen())
        throw QrbError(QStringLiteral("%1 cannot be read").arg(m_params.RootPath));
    VerifyFolder(listing, m_volumeId, {}, {});
    m_result.Completed = !m_params.Stopped();
    return std::move(m_result);
}

void VolumeVerify::VerifyFolder(FolderListing &listing, std::int32_t folderId, const QString &folderText,
                                const QByteArray &folderRaw)
{
    CataloguedChildren children(m_database, folderId, m_renamed);
    QByteArray rawName;
    while (!m_params.Stopped() && listing.Next(rawName))
        VerifyName(listing, rawName, folderText, folderRaw, children);
    // Only a listing read to its end tells which names are gone.
    if (m_params.Stopped() || !listing.IsOpen())
        return;
    for (const CataloguedChildren::Unmet &unmet : children.Unmatched())
        m_result.Missing.push_back(
            {folderText + unmet.diskName + (unmet.row->IsFolder() ? QStringLiteral("/") : QString()), -1, {}});
}

void VolumeVerify::VerifyName(FolderListing &listing, const QByteArray &rawName, const QString &folderText,
                              const QByteArray &folderRaw, CataloguedChildren &children)
{
    if (rawName == "." || rawName == "..")
        return;
    const QString name = QFile::decodeName(rawName);
    const QString path = folderText + name;
    m_params.CountName(m_params.RootPath + path);
    DiskEntry entry;
    if (!listing.Stat(rawName, entry))
        return;
    const bool isFolder = entry.Kind == DiskEntry::EntryKind::Folder;
    if (!isFolder && !PassesScanFilters(m_params, name, entry))
        return;
    const TQORBFile *match = children.TakeMatch(name, isFolder);
    if (!match) {
        m_result.Added.push_back({path + (isFolder ? QStringLiteral("/") : QString()), -1, {}});
        return;
    }
    const TQORBFile &row = *match;
    if (isFolder) {
        if (!m_params.ScanSubfolders)
            return;
        FolderListing subfolder(listing, rawName);
        if (!subfolder.IsOpen()) {
            m_result.Unreadable.push_back({path + QLatin1Char('/'), 0, QStringLiteral("the folder cannot be listed")});
            return;
        }
        VerifyFolder(subfolder, row.ID, path + QLatin1Char('/'), folderRaw + rawName + '/');
        return;
    }
    VerifyFile(row, entry, path, QFile::encodeName(m_params.RootPath) + folderRaw + rawName);
}

void VolumeVerify::VerifyFile(const TQORBFile &row, const DiskEntry &entry, const QString &path,
                              const QByteArray &rawPath)
{
    const bool sizeDiffers = row.FileSize != entry.Size;
    const bool timeDiffers = row.Modified != Stored(entry.Modified);
    if (sizeDiffers || timeDiffers) {
        const QString what = sizeDiffers && timeDiffers ? QStringLiteral("size and modified time")
                             : sizeDiffers              ? QStringLiteral("size")
                                                        : QStringLiteral("modified time");
        m_result.Changed.push_back({path, -1, what});
    }
    // Only regular files have bytes to read: links, FIFOs and devices are listed only.
    if (entry.Kind != DiskEntry::EntryKind::RegularFile)
        return;
    const QString stored = StoredChecksum(m_database, row.ID);
    if (!stored.isEmpty())
        m_result.HasChecksums = true;
    // A file that changed visibly is not expected to keep its sum; it is still read.
    const bool compare = !stored.isEmpty() && !sizeDiffers && !timeDiffers;
    QByteArray actual;
    if (!ReadWhole(path, rawPath, compare ? &actual : nullptr))
        return;
    ++m_result.FilesRead;
    if (!compare)
        return;
    ++m_result.FilesCompared;
    if (QString::fromLatin1(actual) != stored)
        m_result.ContentChanged.push_back({path, -1, {}});
}

namespace {

// What a read on its own thread found; shared with that thread, which may outlive
// the job when its read blocks for good.
struct ReadOutcome {
    int openErrno = 0; // the open failed
    int readErrno = 0; // a read failed at offset
    std::int64_t offset = 0;
    bool complete = false;
    QByteArray sha256Hex;
};

void ReadFile(const QByteArray &rawPath, const VolumeVerify::BlockReader &readBlock, bool wantSum,
              const std::atomic<bool> &stop, ReadOutcome &outcome)
{
    const OpenFile file(rawPath);
    if (file.Fd() < 0) {
        outcome.openErrno = errno;
        return;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::vector<char> block(kBlockSize);
    while (!stop) {
        const long got = readBlock(rawPath, file.Fd(), block.data(), block.size(), outcome.offset);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            outcome.readErrno = errno;
            return;
        }
        if (got == 0) {
            outcome.complete = true;
            if (wantSum)
                outcome.sha256Hex = hash.result().toHex();
            return;
        }
        if (wantSum)
            hash.addData(QByteArrayView(block.data(), static_cast<qsizetype>(got)));
        outcome.offset += got;
    }
}

} // namespace

bool VolumeVerify::ReadWhole(const QString &path, const QByteArray &rawPath, QByteArray *sha256Hex)
{
    // On a thread of its own: a read that blocks for good (a scratched disc, a dead
    // mount) is given up after a stop, and the catalogue's thread goes on.
    auto outcome = std::make_shared<ReadOutcome>();
    const bool ended = RunAbandonable(
        [outcome, rawPath, readBlock = m_readBlock, wantSum = sha256Hex != nullptr](const std::atomic<bool> &stop) {
            ReadFile(rawPath, readBlock, wantSum, stop, *outcome);
        },
        m_params.Control);
    if (!ended)
        return false;
    if (outcome->openErrno != 0) {
        m_result.Unreadable.push_back({path, 0, QString::fromLocal8Bit(std::strerror(outcome->openErrno))});
        return false;
    }
    if (outcome->readErrno != 0) {
        m_result.Unreadable.push_back({path, outcome->offset, QString::fromLocal8Bit(std::strerror(outcome->readErrno))});
        return false;
    }
    if (!outcome->complete)
        return false; // stopped
    if (sha256Hex)
        *sha256Hex = outcome->sha256Hex;
    return true;
}

VerifyResult VerifyVolume(TQORBDatabase &database, std::int32_t volumeId, const QString &path, RunControl &control)
{
    VolumeVerify verify(database, volumeId);
    VerifyResult result = verify.Run(path, control);
    // A stopped walk saw only part of the volume: its findings would pass for the
    // whole, so the record of the last full check stays.
    if (result.Completed)
        VolumeHealth::Save(database, volumeId, result);
    return result;
}

} // namespace quorbis

#include "scanning/engine/VolumeVerify.h"

#include "catalogue/CatalogueText.h"
#include "catalogue/EngineStatement.h"
#include "catalogue/QORBDatabase.h"
#include "catalogue/RenamedEntries.h"
#include "entry/PropertyList.h"
#include "scanning/chain/FileChecksum.h"
#include "scanning/engine/Rescan.h"
#include "scanning/engine/VolumeHealth.h"
#include "scanning/engine/ScanFilters.h"
#include "scanning/engine/ScanOptionsStore.h"
#include "scanning/engine/VolumeScan.h"
#include "shell/ErrorReport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMultiHash>
#include <cerrno>
#include <cstring>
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

// The name as the row keeps it (cut to 260 bytes of UTF-8).
QString StoredName(const QString &name)
{
    constexpr qsizetype kMostBytesPerUnit = 3;
    if (name.size() * kMostBytesPerUnit <= TQORBDatabase::kNameBytes)
        return name;
    return QString::fromUtf8(CutUtf8(name, TQORBDatabase::kNameBytes));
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
struct VolumeVerify::Children {
    TQORBFileList rows;
    QMultiHash<QString, int> byName;
    std::vector<bool> matched;
};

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
    Children children;
    m_database.ReadChildren(folderId, children.rows);
    children.matched.assign(static_cast<std::size_t>(children.rows.Count()), false);
    for (int i = 0; i < children.rows.Count(); ++i) {
        const TQORBFile &row = children.rows.Items(i);
        const auto renamed = m_renamed.find(row.ID);
        children.byName.insert(renamed == m_renamed.end() ? row.Name : renamed->second, i);
    }
    QByteArray rawName;
    while (!m_params.Stopped() && listing.Next(rawName))
        VerifyName(listing, rawName, folderText, folderRaw, children);
    // Only a listing read to its end tells which names are gone.
    if (m_params.Stopped() || !listing.IsOpen())
        return;
    for (int i = 0; i < children.rows.Count(); ++i) {
        if (children.matched[static_cast<std::size_t>(i)])
            continue;
        const TQORBFile &row = children.rows.Items(i);
        const auto renamed = m_renamed.find(row.ID);
        const QString name = renamed == m_renamed.end() ? row.Name : renamed->second;
        m_result.Missing.push_back({folderText + name + (row.IsFolder() ? QStringLiteral("/") : QString()), -1, {}});
    }
}

void VolumeVerify::VerifyName(FolderListing &listing, const QByteArray &rawName, const QString &folderText,
                              const QByteArray &folderRaw, Children &children)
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
    // The first row not matched yet of the same name and kind, the oldest of several.
    const QString key = StoredName(name);
    int found = -1;
    for (auto it = children.byName.constFind(key); it != children.byName.cend() && it.key() == key; ++it) {
        const TQORBFile &child = children.rows.Items(*it);
        if (!children.matched[static_cast<std::size_t>(*it)] && child.IsFolder() == isFolder
            && (found < 0 || child.ID < children.rows.Items(found).ID))
            found = *it;
    }
    if (found < 0) {
        m_result.Added.push_back({path + (isFolder ? QStringLiteral("/") : QString()), -1, {}});
        return;
    }
    children.matched[static_cast<std::size_t>(found)] = true;
    const TQORBFile &row = children.rows.Items(found);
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

bool VolumeVerify::ReadWhole(const QString &path, const QByteArray &rawPath, QByteArray *sha256Hex)
{
    const OpenFile file(rawPath);
    if (file.Fd() < 0) {
        m_result.Unreadable.push_back({path, 0, QString::fromLocal8Bit(std::strerror(errno))});
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::vector<char> block(kBlockSize);
    std::int64_t offset = 0;
    for (;;) {
        if (m_params.Stopped())
            return false;
        const long got = m_readBlock(rawPath, file.Fd(), block.data(), block.size(), offset);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            m_result.Unreadable.push_back({path, offset, QString::fromLocal8Bit(std::strerror(errno))});
            return false;
        }
        if (got == 0)
            break;
        if (sha256Hex)
            hash.addData(QByteArrayView(block.data(), static_cast<qsizetype>(got)));
        offset += got;
    }
    if (sha256Hex)
        *sha256Hex = hash.result().toHex();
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

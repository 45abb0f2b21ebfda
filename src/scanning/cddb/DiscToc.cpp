/*
 * Turns an audio CD into catalogue rows: a path is resolved to its optical device, the drive's
 * table of contents is read by ioctl, and its audio entries become starts and lengths, then one
 * row each. The lead-out closes the table, so the last track has an end too. AudioTracksOfToc and
 * WriteTrackEntries must get the same table, since both count its audio entries in step.
 */
#include "scanning/cddb/DiscToc.h"

#include "catalogue/QORBDatabase.h"
#include "scanning/info/DriveKind.h"
#include "scanning/info/InfoText.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorbis {

namespace {

constexpr int kLeadIn = 150;    // frames before the program area: 2 seconds
constexpr int kFramesPerSecond = 75;
constexpr std::int64_t kTrackFileSize = 44; // the size a track file shows

bool IsOpticalDevice(const QString &device)
{
    // Links are resolved first, so a link to sr0 passes; a missing path resolves to an empty name
    // and fails.
    const QString name = QFileInfo(QFileInfo(device).canonicalFilePath()).fileName();
    return name.startsWith(QStringLiteral("sr"));
}

} // namespace

QString OpticalDeviceOf(const QString &path)
{
    const QString trimmed = path.trimmed();
    struct stat info {};
    // A block device is settled here: one that is not sr* gives an empty string and is not looked
    // up as a mounted folder.
    if (::stat(QFile::encodeName(trimmed).constData(), &info) == 0 && S_ISBLK(info.st_mode))
        return IsOpticalDevice(trimmed) ? QFileInfo(trimmed).canonicalFilePath() : QString();
    if (!IsOpticalDrive(trimmed))
        return {};
    return QFileInfo(QString::fromUtf8(QStorageInfo(trimmed).device())).canonicalFilePath();
}

std::vector<TocEntry> ReadDiscToc(const QString &device)
{
    std::vector<TocEntry> toc;
    // O_NONBLOCK lets the open succeed without a disc; reading the header then fails and the table
    // stays empty.
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return toc;
    cdrom_tochdr header {};
    if (::ioctl(fd, CDROMREADTOCHDR, &header) == 0) {
        const auto readEntry = [&](int track) {
            cdrom_tocentry entry {};
            entry.cdte_track = static_cast<__u8>(track);
            entry.cdte_format = CDROM_LBA;
            if (::ioctl(fd, CDROMREADTOCENTRY, &entry) != 0)
                return false;
            toc.push_back({track, (entry.cdte_ctrl & CDROM_DATA_TRACK) != 0, entry.cdte_addr.lba});
            return true;
        };
        bool whole = true;
        for (int track = header.cdth_trk0; track <= header.cdth_trk1 && whole; ++track)
            whole = readEntry(track);
        // A partial table is dropped whole, because each length is taken from the entry that
        // follows.
        if (!whole || !readEntry(CDROM_LEADOUT))
            toc.clear();
    }
    ::close(fd);
    return toc;
}

ScanTracks AudioTracksOfToc(const std::vector<TocEntry> &toc)
{
    ScanTracks tracks;
    for (std::size_t i = 0; i + 1 < toc.size(); ++i) {
        if (toc[i].Data || tracks.Count >= static_cast<int>(tracks.Start.size()))
            continue;
        const auto index = static_cast<std::size_t>(tracks.Count++);
        tracks.Start[index] = toc[i].Lba + kLeadIn;
        // With entries at 0 and 15000, the first track starts at frame 150 and lasts 15000 frames,
        // or 200 seconds.
        tracks.Length[index] = toc[i + 1].Lba - toc[i].Lba;
    }
    return tracks;
}

void WriteTrackEntries(TQORBDatabase &database, std::int32_t rootId, ScanTracks &tracks,
                       const std::vector<TocEntry> &toc)
{
    int audio = 0;
    for (std::size_t i = 0; i + 1 < toc.size() && audio < tracks.Count; ++i) {
        if (toc[i].Data)
            continue;
        // Data tracks take no index: if track 1 is data, track 2 has index 0 but is still named
        // Track02.cda.
        const auto index = static_cast<std::size_t>(audio++);
        const FilePtr file = TQORBFile::Acquire(database.CreateEntry(rootId));
        // Rows already written stay, and later tracks keep the Entry values they came with.
        if (file->ID < 0)
            return;
        file->ParentID = rootId;
        file->Attributes = faReadOnly;
        file->FileSize = kTrackFileSize;
        file->Name = QStringLiteral("Track%1.cda").arg(toc[i].Track, 2, 10, QLatin1Char('0'));
        file->AddProperty(QStringLiteral("Track number"), QString::number(toc[i].Track));
        file->AddProperty(QStringLiteral("Track offset"), TimeOfDayText(tracks.Start[index] / kFramesPerSecond));
        file->AddProperty(QStringLiteral("Track length"), TimeOfDayText(tracks.Length[index] / kFramesPerSecond));
        database.WriteEntry(*file);
        database.WriteNotes(*file);
        tracks.Entry[index] = file->ID;
    }
}

} // namespace quorbis

#include "scanning/engine/FolderListing.h"

#include "entry/QORBFile.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorbis {

namespace {

constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

bool IsDots(const char *name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

} // namespace

FolderListing::FolderListing(const QByteArray &path)
{
    Adopt(::open(path.constData(), kOpenFlags));
}

FolderListing::FolderListing(const FolderListing &parent, const QByteArray &name)
{
    if (parent.IsOpen())
        Adopt(::openat(dirfd(parent.m_dir), name.constData(), kOpenFlags | O_NOFOLLOW));
}

FolderListing::~FolderListing()
{
    if (m_dir != nullptr)
        ::closedir(m_dir);
}

void FolderListing::Adopt(int descriptor)
{
    if (descriptor < 0)
        return;
    m_dir = ::fdopendir(descriptor);
    if (m_dir == nullptr)
        ::close(descriptor);
}

bool FolderListing::Next(QByteArray &name)
{
    if (m_dir == nullptr)
        return false;
    // The Linux listing may or may not hold "." and ".."; they are always given first
    // and exactly once so that every folder counts them alike.
    if (m_dotsGiven < 2) {
        name = m_dotsGiven++ == 0 ? QByteArrayLiteral(".") : QByteArrayLiteral("..");
        return true;
    }
    while (const dirent *item = ::readdir(m_dir)) {
        if (!IsDots(item->d_name)) {
            name = QByteArray(item->d_name);
            return true;
        }
    }
    return false;
}

bool FolderListing::Stat(const QByteArray &name, DiskEntry &entry) const
{
    struct statx status {};
    if (m_dir == nullptr
        || ::statx(dirfd(m_dir), name.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                   STATX_BASIC_STATS | STATX_BTIME, &status)
               != 0)
        return false;
    const bool isFolder = S_ISDIR(status.stx_mode);
    entry.Kind = isFolder                     ? DiskEntry::EntryKind::Folder
                 : S_ISREG(status.stx_mode)   ? DiskEntry::EntryKind::RegularFile
                                              : DiskEntry::EntryKind::Other;
    entry.Attributes = DiskAttributes(name, isFolder, status.stx_mode);
    entry.Size = static_cast<std::int64_t>(status.stx_size);
    entry.Created = (status.stx_mask & STATX_BTIME) != 0
                        ? StatxTimeToDateTime(status.stx_btime.tv_sec, status.stx_btime.tv_nsec)
                        : 0;
    entry.Modified = StatxTimeToDateTime(status.stx_mtime.tv_sec, status.stx_mtime.tv_nsec);
    entry.Accessed = StatxTimeToDateTime(status.stx_atime.tv_sec, status.stx_atime.tv_nsec);
    return true;
}

std::uint32_t DiskAttributes(const QByteArray &name, bool isFolder, unsigned mode)
{
    std::uint32_t attributes = 0;
    if (isFolder)
        attributes |= faDirectory;
    if ((mode & S_IWUSR) == 0)
        attributes |= faReadOnly;
    if (name.startsWith('.'))
        attributes |= faHidden;
    return attributes == 0 ? faNormal : attributes;
}

DateTime StatxTimeToDateTime(std::int64_t seconds, std::uint32_t nanoseconds)
{
    // Seconds from 1601-01-01 to 1970-01-01: the file-time epoch the conversion takes.
    constexpr std::int64_t kEpochDelta = 11644473600;
    if (seconds == 0 && nanoseconds == 0)
        return 0;
    if (seconds < -kEpochDelta)
        return 0;
    const auto ticks = static_cast<std::uint64_t>(seconds + kEpochDelta) * 10000000u
                       + nanoseconds / 100u;
    return FileTimeToDateTime(ticks);
}

} // namespace quorbis

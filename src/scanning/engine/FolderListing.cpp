#include "scanning/engine/FolderListing.h"

#include "entry/QORBFile.h"
#include "shell/AbandonableCall.h"

#include <cstring>
#include <dirent.h>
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

// Closed when the listing and every subfolder opened from it are done with it.
struct FolderListing::Folder {
    explicit Folder(DIR *opened) : dir(opened) {}
    ~Folder() { ::closedir(dir); }
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;
    DIR *const dir;
};

namespace {

// What the listing thread hands back; the thread owns it until it has ended.
struct ListedFolder {
    std::shared_ptr<const FolderListing::Folder> folder;
    std::vector<FolderListing::Name> names;
};

// parent null: path is the folder itself; else path is a name in parent.
std::shared_ptr<const FolderListing::Folder> OpenFolder(const FolderListing::Folder *parent, const QByteArray &path)
{
    const int descriptor = parent == nullptr ? ::open(path.constData(), kOpenFlags)
                                             : ::openat(dirfd(parent->dir), path.constData(), kOpenFlags | O_NOFOLLOW);
    if (descriptor < 0)
        return nullptr;
    DIR *dir = ::fdopendir(descriptor);
    if (dir == nullptr) {
        ::close(descriptor);
        return nullptr;
    }
    return std::make_shared<const FolderListing::Folder>(dir);
}

bool StatName(DIR *dir, const QByteArray &name, DiskEntry &entry)
{
    struct statx status {};
    if (::statx(dirfd(dir), name.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_BASIC_STATS | STATX_BTIME, &status)
        != 0)
        return false;
    const bool isFolder = S_ISDIR(status.stx_mode);
    entry.Kind = isFolder                   ? DiskEntry::EntryKind::Folder
                 : S_ISREG(status.stx_mode) ? DiskEntry::EntryKind::RegularFile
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

// On the listing thread: every name with its status, in the file system's order,
// until the end or a stop.
void ReadFolder(ListedFolder &listed, const std::atomic<bool> &stop)
{
    DIR *dir = listed.folder->dir;
    while (!stop) {
        const dirent *item = ::readdir(dir);
        if (item == nullptr)
            break;
        if (IsDots(item->d_name))
            continue;
        FolderListing::Name name;
        name.name = QByteArray(item->d_name);
        name.known = StatName(dir, name.name, name.entry);
        listed.names.push_back(std::move(name));
    }
}

} // namespace

FolderListing::FolderListing(const QByteArray &path, const RunControl *control) : m_control(control)
{
    List(nullptr, path);
}

FolderListing::FolderListing(const FolderListing &parent, const QByteArray &name) : m_control(parent.m_control)
{
    if (parent.IsOpen())
        List(parent.m_dir, name);
}

void FolderListing::List(std::shared_ptr<const Folder> parent, QByteArray path)
{
    auto listed = std::make_shared<ListedFolder>();
    const bool ended = RunAbandonable(
        [listed, parent = std::move(parent), path = std::move(path)](const std::atomic<bool> &stop) {
            listed->folder = OpenFolder(parent.get(), path);
            if (listed->folder)
                ReadFolder(*listed, stop);
        },
        m_control);
    if (!ended)
        return; // given up: the thread keeps what it has
    m_dir = std::move(listed->folder);
    m_names = std::move(listed->names);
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
    if (m_next >= m_names.size())
        return false;
    name = m_names[m_next++].name;
    return true;
}

bool FolderListing::Stat(const QByteArray &name, DiskEntry &entry) const
{
    // Asked for the name just given, almost always.
    if (m_next > 0 && m_next <= m_names.size() && m_names[m_next - 1].name == name) {
        entry = m_names[m_next - 1].entry;
        return m_names[m_next - 1].known;
    }
    for (const Name &listed : m_names) {
        if (listed.name == name) {
            entry = listed.entry;
            return listed.known;
        }
    }
    // A name the listing did not give (one asked for by itself).
    return m_dir != nullptr && StatName(m_dir->dir, name, entry);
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

#pragma once
// One folder of a scan opened for listing. Folders below the scanned one are opened
// relative to their parent's descriptor and never through a symbolic link, so a
// link to a folder (or a link loop) is catalogued as itself and never walked.
// The folder is opened, listed and every name's status read on a disposable thread
// (AbandonableCall.h): a listing blocked on a dead mount is given up when the walk's
// control abandons reads, and the walk's thread (the catalogue's) goes on.

#include "shell/RunControl.h"
#include "shell/ShrUtils.h"

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <vector>

namespace quorbis {

// What the scan stores about one name of a listing.
struct DiskEntry {
    enum class EntryKind { Folder, RegularFile, Other }; // Other: links, FIFOs, devices, sockets
    EntryKind Kind = EntryKind::Other;
    std::uint32_t Attributes = 0; // low 16 bits as the catalogue stores them
    std::int64_t Size = 0;        // a link's own size (the length of its target text)
    DateTime Created = 0;        // birth time; 0 where the file system keeps none
    DateTime Modified = 0;
    DateTime Accessed = 0;
};

class FolderListing {
public:
    // Opens the scanned folder itself (a link naming it is followed: the user chose
    // it). control (may be null) stops the listing early and gives it up when blocked;
    // subfolders opened from this one share it.
    explicit FolderListing(const QByteArray &path, const RunControl *control = nullptr);
    // Opens the subfolder name of parent, refusing a symbolic link.
    FolderListing(const FolderListing &parent, const QByteArray &name);
    FolderListing(const FolderListing &) = delete;
    FolderListing &operator=(const FolderListing &) = delete;

    // False when the folder could not be opened (or its listing was given up); it
    // then lists nothing.
    bool IsOpen() const { return m_dir != nullptr; }
    // The next name: "." and ".." first, then the folder's names in the order the
    // file system gives them, hidden ones included. False at the end.
    bool Next(QByteArray &name);
    // The status of a name of this folder, without following a link. False when it
    // vanished or cannot be asked.
    bool Stat(const QByteArray &name, DiskEntry &entry) const;

    struct Folder; // the open folder, shared with the thread that lists it
    struct Name {
        QByteArray name;
        bool known = false; // its status could be read
        DiskEntry entry;
    };

private:
    void List(std::shared_ptr<const Folder> parent, QByteArray path);

    const RunControl *m_control;
    std::shared_ptr<const Folder> m_dir;
    std::vector<Name> m_names;
    std::size_t m_next = 0;
    int m_dotsGiven = 0;
};

// The attribute bits of a name: 0x10 folder, 0x01 when the owner cannot write,
// 0x02 for a name starting with ".", 0x80 when no other bit is set.
std::uint32_t DiskAttributes(const QByteArray &name, bool isFolder, unsigned mode);
// A statx time stamp (seconds and nanoseconds since 1970, UTC) as a date-time.
DateTime StatxTimeToDateTime(std::int64_t seconds, std::uint32_t nanoseconds);

} // namespace quorbis

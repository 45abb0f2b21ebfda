#pragma once
// Checks a volume folder of the catalogue against the folder on disk without
// changing a single entry: which files went missing, which appeared, which changed
// size or time, which no longer have the bytes their stored SHA-256 sums, and which
// cannot be read to the end. Every regular file is read in full, so that a failing
// disc or disk shows even in a volume scanned without checksums.
// Names are matched as a rescan matches them (by the name on disk, an entry the user
// renamed by its original name), with the volume's stored scan filters, so a file the
// scan left out is not reported as added. Archive members are not verified.

#include "scanning/ScanningParams.h"
#include "scanning/engine/CataloguedChildren.h"
#include "scanning/engine/FolderListing.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace quorbis {

class TQORBDatabase;

// One file that did not match; Path is below the volume folder, with "/" between
// folders.
struct VerifyProblem {
    QString Path;
    std::int64_t Offset = -1; // unreadable: the byte where reading failed
    QString Detail;           // unreadable: the system's reason; changed: what changed
};

struct VerifyResult {
    std::vector<VerifyProblem> Missing;        // in the catalogue, not on disk
    std::vector<VerifyProblem> Added;          // on disk, not in the catalogue
    std::vector<VerifyProblem> Changed;        // size or modified time differ
    std::vector<VerifyProblem> ContentChanged; // the bytes no longer give the stored SHA-256
    std::vector<VerifyProblem> Unreadable;     // open or read failed
    std::int64_t FilesRead = 0;     // regular files read to their end
    std::int64_t FilesCompared = 0; // of them, with a stored checksum compared
    bool HasChecksums = false;      // some file of the volume has a stored checksum
    bool Completed = false;         // the walk ran to its end (not stopped)
    QString Folder;                 // the folder on disk that was verified

    bool Clean() const
    {
        return Missing.empty() && Added.empty() && Changed.empty() && ContentChanged.empty() && Unreadable.empty();
    }
    std::int64_t ProblemCount() const
    {
        return static_cast<std::int64_t>(Missing.size() + Added.size() + Changed.size() + ContentChanged.size()
                                         + Unreadable.size());
    }
};

class VolumeVerify {
public:
    // Reads up to size bytes of the open file fd at offset; the count read, 0 at the
    // end, -1 with errno set on failure. The default is pread; a test may give one
    // that fails where a real medium would.
    using BlockReader = std::function<long(const QByteArray &rawPath, int fd, char *buffer, std::size_t size,
                                           std::int64_t offset)>;

    VolumeVerify(TQORBDatabase &database, std::int32_t volumeId);
    void SetBlockReader(BlockReader reader) { m_readBlock = std::move(reader); }

    // Walks path (empty: the volume's recorded path) on the calling thread, the
    // catalogue's. control stops it between two names and inside a long read. Throws
    // QrbError when volumeId is no volume folder, or the path is none or not a folder.
    VerifyResult Run(const QString &path, RunControl &control);

private:
    void VerifyFolder(FolderListing &listing, std::int32_t folderId, const QString &folderText,
                      const QByteArray &folderRaw);
    void VerifyName(FolderListing &listing, const QByteArray &rawName, const QString &folderText,
                    const QByteArray &folderRaw, CataloguedChildren &children);
    void VerifyFile(const TQORBFile &row, const DiskEntry &entry, const QString &path, const QByteArray &rawPath);
    // Reads the whole file; false when it stopped on a failure (recorded) or a stop.
    bool ReadWhole(const QString &path, const QByteArray &rawPath, QByteArray *sha256Hex);

    TQORBDatabase &m_database;
    const std::int32_t m_volumeId;
    TScanningParams m_params;
    BlockReader m_readBlock;
    std::unordered_map<std::int32_t, QString> m_renamed;
    VerifyResult m_result;
};

// The whole job as a window or qrb runs it: the verification, then, when it ran to
// its end, the volume's health record (VolumeHealth) written and committed. Entries
// are never written. Throws as VolumeVerify::Run does.
VerifyResult VerifyVolume(TQORBDatabase &database, std::int32_t volumeId, const QString &path, RunControl &control);

} // namespace quorbis

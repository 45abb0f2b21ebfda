#pragma once
// The walk of a scan: lists a folder, counts and filters every name, writes an
// entry for each name that passes (folders always pass) and, for regular files
// while QuickMode is off, runs the file-information chain on them first. A folder's
// row is written whole before its contents, and a file's name and attributes before
// its chain runs, so a walk that is killed never leaves a row without a name.
// With more than one thread the chains run on an ExtractorPool while the walk reads
// ahead; every write then waits in the walk's order behind the files still being
// read, so the rows and their IDs are those of a one-thread walk.

#include "scanning/ScanningParams.h"
#include "scanning/chain/ChainReader.h"
#include "scanning/chain/ExtractorPool.h"
#include "scanning/engine/FolderListing.h"
#include "scanning/engine/RawPathAlias.h"
#include "scanning/engine/ScanEntryWriter.h"

#include <QString>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

namespace quorbis {

class FolderScanner {
public:
    // params.Database must be open. chain runs on each regular file that passes the
    // filters while QuickMode is off; nullptr runs nothing. It runs on a reader thread
    // (ChainReader) unless place says otherwise, and must then touch no catalogue.
    // threads above 1 (0: one per core) run it on that many worker threads; reads
    // says how the scanned drive is read (unset: as its kind suits, DriveKind.h).
    FolderScanner(TScanningParams &params, ExtractorFunction chain,
                  ScanEntryWriter::WriteMode mode = ScanEntryWriter::WriteMode::Direct,
                  ChainReader::Place place = ChainReader::Place::ReaderThread, int threads = 1,
                  std::optional<ExtractorPool::DeviceReads> reads = std::nullopt);

    // Walks RootPath + relativePath (empty, or ending with "/") into entries below
    // parentId. Stops between names once Interrupted is set; the entry in hand is
    // still written at every level. A folder that cannot be listed adds nothing.
    // Names that are not valid UTF-8 are stored readable with their bytes in the
    // "RawName" property (DiskName.h), and their files are read by those bytes.
    void ScanFolder(std::int32_t parentId, const QString &relativePath);

    // The columns the walk stores for a name of a listing, below parentId.
    static void FillRecord(TQORBFile &file, const DiskEntry &entry, const QString &name,
                           std::int32_t parentId);

private:
    // The ID a folder's row got, shared by the entries below it: kUnwritten until its
    // own row is written, -1 when it could not be made.
    using FolderId = std::shared_ptr<std::int32_t>;
    static constexpr std::int32_t kUnwritten = -2;

    // One entry to write, in the walk's order.
    struct Step {
        enum class Kind { Folder, File, ChainedFile };
        Kind kind = Kind::File;
        FilePtr file;
        FolderId parent;
        FolderId self; // a folder's own
        QString path;  // a chained file's, and its bytes
        QByteArray rawPath;
        ExtractorPool::Ticket ticket; // a chained file read on the pool
    };

    // A folder's path below RootPath: readable, and the bytes the file system has
    // (they differ where a name is not valid UTF-8).
    struct RelativePath {
        QString text;
        QByteArray raw;
    };

    void ScanListing(FolderListing &listing, const FolderId &parent, const RelativePath &relative);
    void ScanName(FolderListing &listing, const QByteArray &rawName, const FolderId &parent,
                  const RelativePath &relative);
    void ScanSubfolder(FolderListing &listing, const QByteArray &rawName, FilePtr folder,
                       const FolderId &parent, const RelativePath &relative);
    void ScanFile(const DiskEntry &entry, const QString &path, const QByteArray &rawPath,
                  FilePtr file, const FolderId &parent);

    // Writes step at once when nothing waits before it, else queues it, writing the
    // queue's head while too many files are in flight.
    void Submit(Step step);
    void Write(Step &step);
    void WriteChainedFile(Step &step);
    void WriteFront();
    // Writes the queue's head as far as its files have been read, waiting for none.
    void WriteReady();
    // At the end of the walk: the rest written, or dropped once the walk is stopped.
    void WriteRest();
    void Drop(Step &step);
    bool UsesPool() const { return m_threads > 1; }
    ExtractorPool &Pool();

    TScanningParams &m_params;
    ExtractorFunction m_chain;
    ChainReader m_reader; // runs m_chain on one thread
    ScanEntryWriter m_writer;
    RawPathAlias m_alias;
    int m_threads;
    std::optional<ExtractorPool::DeviceReads> m_reads;
    std::unique_ptr<ExtractorPool> m_pool; // made at the first file it reads
    std::deque<Step> m_queue;              // walked, not yet written
    int m_filesInFlight = 0;               // chained files in m_queue
};

} // namespace quorbis

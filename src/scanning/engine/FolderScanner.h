#pragma once
// The walk of a scan: lists a folder, counts and filters every name, writes an
// entry for each name that passes (folders always pass) and, for regular files
// while QuickMode is off, runs the file-information chain on them first. A folder's
// row is written whole before its contents, and a file's name and attributes before
// its chain runs, so a walk that is killed never leaves a row without a name.

#include "scanning/ScanningParams.h"
#include "scanning/chain/ChainReader.h"
#include "scanning/engine/FolderListing.h"
#include "scanning/engine/RawPathAlias.h"
#include "scanning/engine/ScanEntryWriter.h"

#include <QString>
#include <cstdint>

namespace quorbis {

class FolderScanner {
public:
    // params.Database must be open. chain runs on each regular file that passes the
    // filters while QuickMode is off; nullptr runs nothing. It runs on a reader thread
    // (ChainReader) unless place says otherwise, and must then touch no catalogue.
    FolderScanner(TScanningParams &params, ExtractorFunction chain,
                  ScanEntryWriter::WriteMode mode = ScanEntryWriter::WriteMode::Direct,
                  ChainReader::Place place = ChainReader::Place::ReaderThread);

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
    // A folder's path below RootPath: readable, and the bytes the file system has
    // (they differ where a name is not valid UTF-8).
    struct RelativePath {
        QString text;
        QByteArray raw;
    };

    void ScanListing(FolderListing &listing, std::int32_t parentId, const RelativePath &relative);
    void ScanName(FolderListing &listing, const QByteArray &rawName, std::int32_t parentId,
                  const RelativePath &relative);
    void ScanSubfolder(FolderListing &listing, const QByteArray &rawName, TQORBFile &folder,
                       const RelativePath &relative);
    void ScanFile(const DiskEntry &entry, const QString &path, const QByteArray &rawPath,
                  TQORBFile &file);

    TScanningParams &m_params;
    ExtractorFunction m_chain;
    ChainReader m_reader; // runs m_chain
    ScanEntryWriter m_writer;
    RawPathAlias m_alias;
};

} // namespace quorbis

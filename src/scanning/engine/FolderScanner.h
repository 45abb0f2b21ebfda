#pragma once
// The walk of a scan: lists a folder, counts and filters every name, writes an
// entry for each name that passes (folders always pass) and, for regular files
// while QuickMode is off, runs the file-information chain on them first. A folder's
// own row is created before its contents and filled after them.

#include "scanning/ScanningParams.h"
#include "scanning/engine/FolderListing.h"
#include "scanning/engine/ScanEntryWriter.h"

#include <QString>
#include <cstdint>

class TFolderScanner {
public:
    // params.Database must be open. chain runs on each regular file that passes the
    // filters while QuickMode is off; nullptr runs nothing.
    TFolderScanner(TScanningParams &params, TExtractor chain,
                   TScanEntryWriter::TMode mode = TScanEntryWriter::TMode::Direct);

    // Walks RootPath + relativePath (empty, or ending with "/") into entries below
    // parentId. Stops between names once Interrupted is set; the entry in hand is
    // still written at every level. A folder that cannot be listed adds nothing.
    void ScanFolder(std::int32_t parentId, const QString &relativePath);

private:
    void ScanListing(TFolderListing &listing, std::int32_t parentId,
                     const QString &relativePath);
    void ScanName(TFolderListing &listing, const QByteArray &rawName,
                  std::int32_t parentId, const QString &relativePath);
    void ScanSubfolder(TFolderListing &listing, const QByteArray &rawName, TQORBFile &folder,
                       const QString &relativePath);
    void ScanFile(const TDiskEntry &entry, const QString &path, TQORBFile &file);

    TScanningParams &m_params;
    TExtractor m_chain;
    TScanEntryWriter m_writer;
};

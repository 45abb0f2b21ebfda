#include "scanning/engine/FolderScanner.h"

#include "scanning/engine/ScanFilters.h"

#include <QFile>

namespace {

bool IsDots(const QByteArray &name)
{
    return name == "." || name == "..";
}

void FillRecord(TQORBFile &file, const TDiskEntry &entry, const QString &name,
                std::int32_t parentId)
{
    file.ParentID = parentId;
    file.Attributes = entry.Attributes & 0xFFFFu;
    file.Created = entry.Created;
    file.Modified = entry.Modified;
    file.Accessed = entry.Accessed;
    // Folders carry no size in the catalogue, whatever the file system says.
    file.FileSize = entry.Kind == TDiskEntry::TKind::Folder ? 0 : entry.Size;
    file.Name = name;
}

} // namespace

TFolderScanner::TFolderScanner(TScanningParams &params, TExtractor chain,
                               TScanEntryWriter::TMode mode)
    : m_params(params), m_chain(chain), m_writer(*params.Database, mode)
{
}

void TFolderScanner::ScanFolder(std::int32_t parentId, const QString &relativePath)
{
    TFolderListing listing(QFile::encodeName(m_params.RootPath + relativePath));
    ScanListing(listing, parentId, relativePath);
}

void TFolderScanner::ScanListing(TFolderListing &listing, std::int32_t parentId,
                                 const QString &relativePath)
{
    QByteArray rawName;
    while (!m_params.Interrupted && listing.Next(rawName))
        ScanName(listing, rawName, parentId, relativePath);
}

void TFolderScanner::ScanName(TFolderListing &listing, const QByteArray &rawName,
                              std::int32_t parentId, const QString &relativePath)
{
    const QString name = QFile::decodeName(rawName);
    const QString path = m_params.RootPath + relativePath + name;
    m_params.CountName(path);
    TDiskEntry entry;
    if (IsDots(rawName) || !listing.Stat(rawName, entry))
        return;
    const bool isFolder = entry.Kind == TDiskEntry::TKind::Folder;
    if (!isFolder && !PassesScanFilters(m_params, name, entry))
        return;
    const TQORBFilePtr file = TQORBFile::Acquire();
    FillRecord(*file, entry, name, parentId);
    if (isFolder)
        ScanSubfolder(listing, rawName, *file, relativePath);
    else
        ScanFile(entry, path, *file);
}

void TFolderScanner::ScanSubfolder(TFolderListing &listing, const QByteArray &rawName,
                                   TQORBFile &folder, const QString &relativePath)
{
    folder.ID = m_writer.CreateEntry(folder.ParentID);
    if (folder.ID < 0)
        return;
    if (m_params.ScanSubfolders) {
        TFolderListing subfolder(listing, rawName);
        ScanListing(subfolder, folder.ID, relativePath + folder.Name + QLatin1Char('/'));
    }
    m_writer.WriteEntry(folder);
}

void TFolderScanner::ScanFile(const TDiskEntry &entry, const QString &path, TQORBFile &file)
{
    // Only regular files are ever opened: links, FIFOs and devices are listed only.
    if (entry.Kind != TDiskEntry::TKind::RegularFile || m_params.QuickMode || m_chain == nullptr) {
        m_writer.InsertEntry(file);
        return;
    }
    // The chain may hang entries of its own below this one (archive members), so
    // the row exists before it runs.
    file.ID = m_writer.CreateEntry(file.ParentID);
    if (file.ID < 0)
        return;
    m_chain(path, file, m_params);
    m_writer.WriteEntry(file);
}

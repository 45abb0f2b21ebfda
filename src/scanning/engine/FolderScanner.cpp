#include "scanning/engine/FolderScanner.h"

#include "scanning/engine/DiskName.h"
#include "scanning/engine/ScanFilters.h"

#include <QFile>

namespace quorbis {

namespace {

// Entry operations that must land in one transaction: CreateEntry with WriteEntry,
// WriteNotes and WriteAttach for a folder, with WriteEntry for a file.
constexpr int kCreateAndWrite = 4;
constexpr int kCreateAndName = 2;

bool IsDots(const QByteArray &name)
{
    return name == "." || name == "..";
}

} // namespace

void FolderScanner::FillRecord(TQORBFile &file, const DiskEntry &entry, const QString &name,
                               std::int32_t parentId)
{
    file.ParentID = parentId;
    file.Attributes = entry.Attributes & 0xFFFFu;
    file.Created = entry.Created;
    file.Modified = entry.Modified;
    file.Accessed = entry.Accessed;
    // Folders carry no size in the catalogue, whatever the file system says.
    file.FileSize = entry.Kind == DiskEntry::EntryKind::Folder ? 0 : entry.Size;
    file.Name = name;
}

FolderScanner::FolderScanner(TScanningParams &params, ExtractorFunction chain,
                             ScanEntryWriter::WriteMode mode, ChainReader::Place place)
    : m_params(params), m_chain(chain), m_reader(chain, place), m_writer(*params.Database, mode)
{
}

void FolderScanner::ScanFolder(std::int32_t parentId, const QString &relativePath)
{
    FolderListing listing(QFile::encodeName(m_params.RootPath + relativePath), m_params.Control);
    ScanListing(listing, parentId, {relativePath, QFile::encodeName(relativePath)});
}

void FolderScanner::ScanListing(FolderListing &listing, std::int32_t parentId,
                                const RelativePath &relative)
{
    QByteArray rawName;
    while (!m_params.Stopped() && listing.Next(rawName))
        ScanName(listing, rawName, parentId, relative);
}

void FolderScanner::ScanName(FolderListing &listing, const QByteArray &rawName,
                             std::int32_t parentId, const RelativePath &relative)
{
    const QString name = QFile::decodeName(rawName);
    const QString path = m_params.RootPath + relative.text + name;
    m_params.CountName(path);
    DiskEntry entry;
    if (IsDots(rawName) || !listing.Stat(rawName, entry))
        return;
    const bool isFolder = entry.Kind == DiskEntry::EntryKind::Folder;
    if (!isFolder && !PassesScanFilters(m_params, name, entry))
        return;
    const FilePtr file = TQORBFile::Acquire();
    FillRecord(*file, entry, name, parentId);
    if (!IsValidUtf8(rawName))
        file->AddProperty(kRawNameProperty, EscapeRawName(rawName));
    if (isFolder)
        ScanSubfolder(listing, rawName, *file, relative);
    else
        ScanFile(entry, path, QFile::encodeName(m_params.RootPath) + relative.raw + rawName, *file);
}

void FolderScanner::ScanSubfolder(FolderListing &listing, const QByteArray &rawName,
                                  TQORBFile &folder, const RelativePath &relative)
{
    // Complete before its contents: a walk killed inside it leaves a named folder.
    m_writer.KeepTogether(kCreateAndWrite);
    folder.ID = m_writer.CreateEntry(folder.ParentID);
    if (folder.ID < 0)
        return;
    m_writer.WriteEntry(folder);
    if (m_params.ScanSubfolders) {
        FolderListing subfolder(listing, rawName);
        ScanListing(subfolder, folder.ID,
                    {relative.text + folder.Name + QLatin1Char('/'), relative.raw + rawName + '/'});
    }
}

void FolderScanner::ScanFile(const DiskEntry &entry, const QString &path,
                             const QByteArray &rawPath, TQORBFile &file)
{
    // Only regular files are ever opened: links, FIFOs and devices are listed only.
    if (entry.Kind != DiskEntry::EntryKind::RegularFile || m_params.QuickMode() || m_chain == nullptr) {
        m_writer.InsertEntry(file);
        return;
    }
    // The chain may hang entries of its own below this one (archive members), so
    // the row exists before it runs.
    m_writer.KeepTogether(kCreateAndName);
    file.ID = m_writer.CreateEntry(file.ParentID);
    if (file.ID < 0)
        return;
    m_writer.NameEntry(file); // named while the chain runs, in case the walk is killed
    const bool read = m_reader.Run(m_alias.PathFor(path, rawPath, file.Name), file, m_params);
    // Stopped meanwhile, the chain may have read the file only in part (an archive
    // only up to some member); given up, not at all.
    if (!read || m_params.Stopped())
        m_writer.WritePartly(file);
    else
        m_writer.WriteEntry(file);
}

} // namespace quorbis

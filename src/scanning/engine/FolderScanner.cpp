#include "scanning/engine/FolderScanner.h"

#include "scanning/engine/DiskName.h"
#include "scanning/engine/ScanFilters.h"
#include "scanning/info/DriveKind.h"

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
                             ScanEntryWriter::WriteMode mode, ChainReader::Place place, int threads,
                             std::optional<ExtractorPool::DeviceReads> reads)
    : m_params(params), m_chain(chain), m_reader(chain, place), m_writer(*params.Database, mode),
      m_threads(chain == nullptr || place == ChainReader::Place::CallerThread ? 1
                : threads == 0                                             ? ExtractorPool::ThreadsPerCore()
                                                                           : threads),
      m_reads(reads)
{
}

void FolderScanner::ScanFolder(std::int32_t parentId, const QString &relativePath)
{
    FolderListing listing(QFile::encodeName(m_params.RootPath + relativePath), m_params.Control);
    ScanListing(listing, std::make_shared<std::int32_t>(parentId),
                {relativePath, QFile::encodeName(relativePath)});
    WriteRest();
}

void FolderScanner::ScanListing(FolderListing &listing, const FolderId &parent, const RelativePath &relative)
{
    QByteArray rawName;
    while (!m_params.Stopped() && listing.Next(rawName))
        ScanName(listing, rawName, parent, relative);
}

void FolderScanner::ScanName(FolderListing &listing, const QByteArray &rawName, const FolderId &parent,
                             const RelativePath &relative)
{
    if (m_pool) {
        m_pool->Relay(*m_params.Control);
        WriteReady();
    }
    const QString name = QFile::decodeName(rawName);
    const QString path = m_params.RootPath + relative.text + name;
    m_params.CountName(path);
    DiskEntry entry;
    if (IsDots(rawName) || !listing.Stat(rawName, entry))
        return;
    const bool isFolder = entry.Kind == DiskEntry::EntryKind::Folder;
    if (!isFolder && !PassesScanFilters(m_params, name, entry))
        return;
    FilePtr file = TQORBFile::Acquire();
    FillRecord(*file, entry, name, *parent); // the parent's ID again when written
    if (!IsValidUtf8(rawName))
        file->AddProperty(kRawNameProperty, EscapeRawName(rawName));
    if (isFolder)
        ScanSubfolder(listing, rawName, std::move(file), parent, relative);
    else
        ScanFile(entry, path, QFile::encodeName(m_params.RootPath) + relative.raw + rawName, std::move(file), parent);
}

void FolderScanner::ScanSubfolder(FolderListing &listing, const QByteArray &rawName, FilePtr folder,
                                  const FolderId &parent, const RelativePath &relative)
{
    const QString name = folder->Name;
    Step step;
    step.kind = Step::Kind::Folder;
    step.file = std::move(folder);
    step.parent = parent;
    step.self = std::make_shared<std::int32_t>(kUnwritten);
    const FolderId self = step.self;
    Submit(std::move(step));
    if (*self == -1 || !m_params.ScanSubfolders)
        return;
    FolderListing subfolder(listing, rawName);
    ScanListing(subfolder, self, {relative.text + name + QLatin1Char('/'), relative.raw + rawName + '/'});
}

void FolderScanner::ScanFile(const DiskEntry &entry, const QString &path, const QByteArray &rawPath,
                             FilePtr file, const FolderId &parent)
{
    Step step;
    step.file = std::move(file);
    step.parent = parent;
    // Only regular files are ever opened: links, FIFOs and devices are listed only.
    if (entry.Kind != DiskEntry::EntryKind::RegularFile || m_params.QuickMode() || m_chain == nullptr) {
        Submit(std::move(step));
        return;
    }
    step.kind = Step::Kind::ChainedFile;
    step.path = path;
    step.rawPath = rawPath;
    if (UsesPool()) {
        if (QFile::encodeName(path) == rawPath) {
            step.ticket = Pool().Start(path, *step.file, m_params);
            ++m_filesInFlight;
        } else {
            // Read through an alias that lives for one file: alone, in place.
            while (!m_queue.empty() && !m_params.Stopped())
                WriteFront();
        }
    }
    Submit(std::move(step));
}

ExtractorPool &FolderScanner::Pool()
{
    if (!m_pool) {
        const auto reads = m_reads.value_or(ReadsOneAtATime(m_params.RootPath) ? ExtractorPool::DeviceReads::OneAtATime
                                                                               : ExtractorPool::DeviceReads::Parallel);
        m_pool = std::make_unique<ExtractorPool>(m_chain, m_threads, reads);
    }
    return *m_pool;
}

void FolderScanner::Submit(Step step)
{
    if (m_queue.empty() && !step.ticket) {
        Write(step);
        return;
    }
    m_queue.push_back(std::move(step));
    WriteReady();
    // The window of files in flight: four per thread keeps every thread fed while
    // the catalogue's thread writes (or waits for the processor).
    constexpr std::size_t kQueuedSteps = 4096;
    while (!m_params.Stopped() && (m_filesInFlight >= 4 * m_threads || m_queue.size() >= kQueuedSteps))
        WriteFront();
}

void FolderScanner::WriteReady()
{
    while (!m_queue.empty() && !m_params.Stopped()
           && (!m_queue.front().ticket || m_pool->Ended(m_queue.front().ticket)))
        WriteFront();
}

void FolderScanner::WriteFront()
{
    Step step = std::move(m_queue.front());
    m_queue.pop_front();
    if (step.ticket)
        --m_filesInFlight;
    Write(step);
}

void FolderScanner::WriteRest()
{
    while (!m_queue.empty() && !m_params.Stopped())
        WriteFront();
    // Stopped: what was not written yet is left out; the walk is unfinished anyway.
    for (Step &step : m_queue)
        Drop(step);
    m_queue.clear();
    m_filesInFlight = 0;
    if (m_pool)
        m_pool->Settle(*m_params.Control);
}

void FolderScanner::Drop(Step &step)
{
    if (step.ticket)
        m_pool->Drop(step.ticket);
    if (step.self)
        *step.self = -1;
}

void FolderScanner::Write(Step &step)
{
    const std::int32_t parentId = *step.parent;
    if (parentId < 0) { // its folder could not be made
        Drop(step);
        return;
    }
    TQORBFile &file = *step.file;
    file.ParentID = parentId;
    switch (step.kind) {
    case Step::Kind::Folder:
        // Complete before its contents: a walk killed inside it leaves a named folder.
        m_writer.KeepTogether(kCreateAndWrite);
        file.ID = m_writer.CreateEntry(parentId);
        *step.self = file.ID;
        if (file.ID >= 0)
            m_writer.WriteEntry(file);
        return;
    case Step::Kind::File:
        m_writer.InsertEntry(file);
        return;
    case Step::Kind::ChainedFile:
        WriteChainedFile(step);
        return;
    }
}

void FolderScanner::WriteChainedFile(Step &step)
{
    TQORBFile &file = *step.file;
    // The chain may hang entries of its own below this one (archive members), so
    // the row exists before they are written.
    m_writer.KeepTogether(kCreateAndName);
    file.ID = m_writer.CreateEntry(file.ParentID);
    if (file.ID < 0) {
        Drop(step);
        return;
    }
    m_writer.NameEntry(file); // named while the chain runs, in case the walk is killed
    const bool read = step.ticket ? m_pool->Finish(step.ticket, file, m_params)
                                  : m_reader.Run(m_alias.PathFor(step.path, step.rawPath, file.Name), file, m_params);
    // Stopped meanwhile, the chain may have read the file only in part (an archive
    // only up to some member); given up, not at all.
    if (!read || m_params.Stopped())
        m_writer.WritePartly(file);
    else
        m_writer.WriteEntry(file);
}

} // namespace quorbis

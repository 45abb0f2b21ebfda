#include "scanning/engine/VolumeScan.h"

#include "catalogue/QORBDatabase.h"
#include "catalogue/UnfinishedMark.h"
#include "scanning/engine/FolderScanner.h"
#include "scanning/engine/MaskList.h"
#include "scanning/engine/ScanOptionsStore.h"
#include "scanning/info/DriveKind.h"
#include "scanning/info/FileInfoReaders.h"
#include "shell/ErrorReport.h"

#include <chrono>
#include <cmath>
#include <unistd.h>

namespace quorbis {

namespace {

const char kTagWalk[] = "{66236DCF-0F48-4FDB-8237-E64BF6032D31}";
const char kTagStart[] = "{13FE29AA-97E4-4A08-B4A3-8CD69E023549}";
const char kTagFinish[] = "{D5044657-368C-4B20-A31D-C28AFC7AD9EA}";
const char kTagOneWalk[] = "{F0AC3545-3613-4172-BF2E-7DEA170B3B5C}";
const char kTagDeleteUnfinished[] = "{75991363-17E6-4855-B50C-9853EF333D31}";

constexpr std::uint32_t kVolumeRootAttributes = faVolume | faDirectory;

} // namespace

VolumeScan::VolumeScan(TQORBDatabase &database, std::int32_t parentId, ExtractorFunction chain)
    : m_database(database), m_parentId(parentId), m_chain(chain)
{
    m_params.Database = &database;
}

VolumeScan::~VolumeScan()
{
    if (m_worker.joinable()) {
        Interrupt();
        m_worker.join();
        m_database.AdoptOnThisThread();
    }
}

bool VolumeScan::Run(const ScanSettings &settings, const ProgressCallback &progress)
{
    Start(settings);
    while (!WaitFor(kRefreshMs)) {
        if (progress)
            progress(Snapshot());
    }
    return Finish();
}

void VolumeScan::Start(const ScanSettings &settings)
{
    // One walk at a time: a second start while the worker runs would lose it.
    if (!CheckConsistency(!m_worker.joinable(), kTagOneWalk))
        return;
    Guarded(kTagStart, [&] {
        m_includeShown = NormaliseIncludeMasks(settings.IncludeField);
        FillParams(settings, m_params);
        CreateRootEntry(settings);
        std::promise<void> finished;
        m_finished = finished.get_future();
        m_elapsed.start();
        m_worker = std::thread([this, done = std::move(finished)]() mutable {
            m_database.AdoptOnThisThread(); // lent to the walk until Finish
            m_workerThread = static_cast<long>(gettid());
            Walk();
            m_workerThread = 0;
            done.set_value();
        });
    });
}

bool VolumeScan::WaitFor(int ms)
{
    return !m_finished.valid()
           || m_finished.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
}

bool VolumeScan::Finish()
{
    return Guarded(kTagFinish, [&] {
        if (m_worker.joinable())
            m_worker.join();
        m_database.AdoptOnThisThread();
        m_finished = {};
        m_params.RootFile = nullptr;
        if (m_root && !m_params.Interrupted) {
            m_root->Properties = m_finishedProperties;
            m_database.WriteNotes(*m_root);
        }
        m_root.reset();
        m_database.Commit();
        return !m_params.Interrupted;
    });
}

ScanProgress VolumeScan::Snapshot() const
{
    ScanProgress progress;
    {
        const std::lock_guard<std::mutex> guard(m_params.Lock);
        progress.Path = m_params.CurrentPath;
        progress.Scanned = m_params.FilesScanned;
    }
    progress.Waiting = m_params.Interrupted;
    progress.ElapsedMs = m_elapsed.isValid() ? m_elapsed.elapsed() : 0;
    progress.Progress = m_params.Progress;
    return progress;
}

void VolumeScan::DeleteUnfinished(TQORBDatabase &database, std::int32_t rootId)
{
    Guarded(kTagDeleteUnfinished, [&] {
        database.DeleteEntry(rootId);
        database.Commit();
    });
}

// Every field is set afresh for each walk; only QuickMode is the caller's.
void VolumeScan::FillParams(const ScanSettings &settings, TScanningParams &params)
{
    TScanningParams &p = params;
    const QString folder = settings.FolderPath.trimmed();
    p.Interrupted = false;
    p.ReadsAbandoned = false;
    p.RootPath = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    {
        const std::lock_guard<std::mutex> guard(p.Lock);
        p.CurrentPath.clear();
        p.FilesScanned = 0;
    }
    p.Progress = 0;
    p.IncludeMasks = SplitMaskList(NormaliseIncludeMasks(settings.IncludeField));
    p.ExcludeMasks = SplitMaskList(settings.ExcludeField);
    p.CacheMasks = SplitMaskList(settings.CacheField);
    p.SizeMode = settings.SizeMode;
    p.SizeFrom = settings.SizeFrom;
    p.SizeUpto = settings.SizeUpto;
    p.DateMode = settings.DateMode;
    p.DateFrom = settings.DateFrom;
    p.DateUpto = settings.DateUpto;
    p.ScanSubfolders = settings.ScanSubfolders;
    p.ScanArchives = settings.ScanArchives;
    p.ScanAudio = settings.ScanAudio;
    p.ScanImages = settings.ScanImages;
    p.ScanHypertext = settings.ScanHypertext;
    p.ScanExecutives = settings.ScanExecutives;
    p.ScanAdobePDF = settings.ScanAdobePDF;
    p.ScanDocuments = settings.ScanDocuments;
    p.ScanAudiodisk = settings.ScanAudiodisk;
    p.CacheImages = settings.CacheImages;
    p.CacheAudio = settings.CacheAudio;
    p.CacheText = settings.CacheText;
    p.CacheLimitCut = settings.CacheLimitCut;
    p.CacheLimit = static_cast<std::int32_t>(std::lround(settings.CacheLimitKB * 1024));
    p.TrackCount = 0;
    p.TrackStart.fill(0);
    p.TrackLength.fill(0);
    p.TrackEntry.fill(0);
    p.Removable = settings.ForceRemovable || IsRemovableDrive(folder);
    p.QuickMode = settings.QuickMode;
    p.ComputeChecksums = settings.ComputeChecksums;
}

void VolumeScan::CreateRootEntry(const ScanSettings &settings)
{
    m_root = TQORBFile::Acquire(m_database.CreateEntry(m_parentId));
    if (m_root->ID < 0)
        throw QrbError(QStringLiteral("The new folder could not be created in the catalogue."));
    m_root->ParentID = m_parentId;
    m_root->Attributes = kVolumeRootAttributes;
    const DateTime now = NowDateTime();
    m_root->Created = now;
    m_root->Modified = now;
    m_root->Accessed = now;
    m_root->Name = settings.Caption;
    m_root->Comment = settings.Comment;
    ReadVolumeInfo(settings.FolderPath.trimmed(), *m_root);
    if (!settings.StoredPath.isEmpty()) {
        // PATH comes first in a new root's properties.
        const QString stored = settings.StoredPath.endsWith(QLatin1Char('/')) ? settings.StoredPath
                                                                               : settings.StoredPath + QLatin1Char('/');
        const qsizetype end = m_root->Properties.indexOf(QStringLiteral("\r\n"));
        m_root->Properties.replace(0, end < 0 ? m_root->Properties.size() : end, QStringLiteral("PATH=") + stored);
    }
    m_finishedProperties = m_root->Properties;
    m_root->AddProperty(kUnfinishedMarkName, kUnfinishedMarkValue);
    m_database.WriteEntry(*m_root);
    m_database.WriteNotes(*m_root);
    m_database.WriteAttach(*m_root);
    ScanOptionsStore::Save(m_database, m_root->ID, settings); // what a rescan repeats
    m_params.RootFile = m_root.get();
    m_params.RootID = m_root->ID;
}

// A failure inside the walk is reported and ends it; what was written stays and the
// scan ends as after a complete walk.
void VolumeScan::Walk()
{
    try {
        FolderScanner scanner(m_params, m_chain);
        scanner.ScanFolder(m_params.RootID, QString());
    } catch (...) {
        ReportException(kTagWalk);
    }
}

} // namespace quorbis

#pragma once
// Starting and running one volume scan: the include field normalised, the scan
// parameters filled from the wizard's fields, the volume root entry created, the
// walk run on a worker thread while the caller polls its progress, and the commit
// at the end.

#include "scanning/ScanningParams.h"

#include <QElapsedTimer>
#include <QString>
#include <cstdint>
#include <functional>
#include <future>
#include <thread>

namespace quorbis {

// The wizard's fields a scan starts from (texts as typed where the wizard has texts).
struct ScanSettings {
    QString FolderPath; // the folder to scan, as typed
    // What the root's PATH keeps when FolderPath reaches the folder another way (a
    // name that is not valid UTF-8, through a descriptor); "" keeps FolderPath.
    QString StoredPath;
    QString Caption;    // the new folder's name
    QString Comment;
    QString IncludeField = QStringLiteral("*.*");
    QString ExcludeField;
    QString CacheField = QStringLiteral("*.txt, *.inf, *.nfo, file_id.diz, descript.ion, files.bbs");
    std::int32_t SizeMode = 0; // 0 none, 1 size filter
    std::int32_t SizeFrom = 0; // KB
    std::int32_t SizeUpto = 0; // KB
    std::int32_t DateMode = 0; // 0 none, 1 created, 2 modified, 3 accessed
    DateTime DateFrom = 0;
    DateTime DateUpto = 0;
    bool ScanSubfolders = true;
    bool ScanArchives = true;
    bool ScanAudio = true;
    bool ScanImages = true;
    bool ScanHypertext = true;
    bool ScanExecutives = true;
    bool ScanAdobePDF = true;
    bool ScanDocuments = true;
    bool ScanAudiodisk = true;
    bool CacheImages = true;
    bool CacheAudio = false;
    bool CacheText = true;
    bool CacheLimitCut = true;
    double CacheLimitKB = 4;
    bool QuickMode = false;
    bool ForceRemovable = false; // the read-through check even where the drive is fixed
    bool ComputeChecksums = false; // each regular file's SHA-256 as a property
};

// What the display shows at one refresh.
struct ScanProgress {
    QString Path;            // the name being looked at
    bool Waiting = false;    // Interrupted is set: the display shows its waiting text
    std::int32_t Scanned = 0;
    std::int64_t ElapsedMs = 0;
    int Progress = 0;        // 0 hides the progress bar
};

class VolumeScan {
public:
    static constexpr int kRefreshMs = 750;
    using ProgressCallback = std::function<void(const ScanProgress &)>;

    // chain runs on every regular file that passes the filters (nullptr: none).
    VolumeScan(TQORBDatabase &database, std::int32_t parentId, ExtractorFunction chain);
    ~VolumeScan(); // stops and waits for a walk still running
    VolumeScan(const VolumeScan &) = delete;
    VolumeScan &operator=(const VolumeScan &) = delete;

    // The whole scan: Start, a progress call every 750 ms until the walk ends, then
    // Finish. True when the walk ran to its end, false when it was interrupted.
    bool Run(const ScanSettings &settings, const ProgressCallback &progress = {});

    // Creates the root entry, with the property "Scan=unfinished" until Finish, and
    // starts the worker. Throws QrbError when the root entry cannot be created.
    void Start(const ScanSettings &settings);
    // Waits up to ms for the worker; true when it has ended (or none runs).
    bool WaitFor(int ms);
    // After the worker ended: joins it, takes the "unfinished" mark off a root whose
    // walk ran to the end, commits. True when not interrupted.
    bool Finish();
    ScanProgress Snapshot() const;

    // Any thread, any time while the walk runs.
    void Interrupt() { m_params.Interrupted = true; }
    void SetQuickMode(bool on) { m_params.QuickMode = on; }
    // Gives up a read that blocks (the read-through check of removable media).
    void AbandonReads() { m_params.ReadsAbandoned = true; }

    // The walk's thread as the system numbers it (0 while none runs).
    long WorkerThreadId() const { return m_workerThread; }
    bool WasInterrupted() const { return m_params.Interrupted; }
    bool TracksFound() const { return m_params.TrackCount > 0; }
    std::int32_t RootID() const { return m_params.RootID; }
    // The include field's text as the scan used it (shown back in the field).
    const QString &IncludeShown() const { return m_includeShown; }
    const TScanningParams &Params() const { return m_params; }

    // Removes the root of a scan the user did not finish, with everything below it,
    // and commits.
    static void DeleteUnfinished(TQORBDatabase &database, std::int32_t rootId);

    // The walk's parameters from the wizard's fields (a rescan fills its own with it).
    static void FillParams(const ScanSettings &settings, TScanningParams &params);

private:
    void CreateRootEntry(const ScanSettings &settings);
    void Walk();

    TQORBDatabase &m_database;
    std::int32_t m_parentId;
    ExtractorFunction m_chain;
    mutable TScanningParams m_params; // the Lock is taken by const readers
    FilePtr m_root;
    QString m_finishedProperties; // the root's properties once its walk has ended
    QString m_includeShown;
    std::thread m_worker;
    std::atomic<long> m_workerThread{0};
    std::future<void> m_finished;
    QElapsedTimer m_elapsed;
};

} // namespace quorbis

#include "scanning/engine/ScanControl.h"

#include "shell/ErrorReport.h"

namespace quorbis {

namespace {

// How often the run looks at the window's wishes: short enough that quick mode
// changes at once as far as a user can tell.
constexpr int kPollMs = 50;

} // namespace

ScanProgress ScanControl::Read() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_progress;
}

void ScanControl::Publish(const ScanProgress &progress)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    m_progress = progress;
}

ScanOutcome ScanControl::Run(TQORBDatabase &database, std::int32_t parentId, ExtractorFunction chain,
                             ScanSettings settings)
{
    ScanOutcome outcome;
    VolumeScan scan(database, parentId, chain);
    settings.QuickMode = m_quickMode;
    try {
        scan.Start(settings); // reports its own failure
    } catch (...) {
        return outcome;
    }
    outcome.RootID = scan.RootID();
    m_rootId = outcome.RootID;
    while (!scan.WaitFor(kPollMs)) {
        if (m_stop)
            scan.Interrupt();
        if (m_abandon)
            scan.AbandonReads();
        scan.SetQuickMode(m_quickMode);
        m_workerThread = scan.WorkerThreadId();
        Publish(scan.Snapshot());
    }
    m_workerThread = 0;
    Publish(scan.Snapshot());
    outcome.Completed = scan.Finish();
    const TScanningParams &params = scan.Params();
    outcome.Tracks.Count = params.TrackCount;
    outcome.Tracks.Start = params.TrackStart;
    outcome.Tracks.Length = params.TrackLength;
    outcome.Tracks.Entry = params.TrackEntry;
    return outcome;
}

} // namespace quorbis

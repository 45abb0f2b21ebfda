#pragma once
// A volume scan run for a window on the thread that owns the catalogue: the window
// keeps its event loop, reads the progress the run publishes and passes its stop
// and quick-mode wishes through flags; the run forwards them to the walk between
// short waits. The window never touches the catalogue while the run lasts.

#include "scanning/engine/VolumeScan.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace quorbis {

// The audio-CD tracks a scan found, in the order found (frames of 1/75 s).
struct ScanTracks {
    std::int32_t Count = 0;
    std::array<std::int32_t, 100> Start{};
    std::array<std::int32_t, 100> Length{};
    std::array<std::int32_t, 100> Entry{};
};

// How a run ended.
struct ScanOutcome {
    std::int32_t RootID = -1; // -1: no root entry was created
    bool Completed = false;   // the walk ran to its end
    ScanTracks Tracks;
};

class ScanControl {
public:
    // Set from any thread; seen by the walk within a few milliseconds.
    void RequestStop() { m_stop = true; }
    void SetQuickMode(bool on) { m_quickMode = on; }
    // After a stop that the walk did not follow in time: its blocked read is given up.
    void AbandonReads() { m_abandon = true; }
    bool StopRequested() const { return m_stop; }

    // The last progress published (the path, the counter, the progress bar).
    ScanProgress Read() const;
    // The root entry of the run once it exists, else -1.
    std::int32_t RootID() const { return m_rootId; }
    // The walk's thread as the system numbers it (0 before it starts or after it
    // ended): the thread whose priority the tray lowers.
    long WorkerThreadId() const { return m_workerThread; }

    // On the catalogue's thread: the whole scan of settings below parentId. A root
    // that could not be created gives RootID -1 (the failure is reported).
    ScanOutcome Run(TQORBDatabase &database, std::int32_t parentId, ExtractorFunction chain,
                    ScanSettings settings);

private:
    void Publish(const ScanProgress &progress);

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_quickMode{false};
    std::atomic<bool> m_abandon{false};
    std::atomic<std::int32_t> m_rootId{-1};
    std::atomic<long> m_workerThread{0};
    mutable std::mutex m_lock;
    ScanProgress m_progress; // guarded by m_lock
};

} // namespace quorbis

#pragma once
// What a maintenance tool's worker shares with the window or terminal that shows it:
// a cancel flag the worker reads between entries, and the path of the entry being
// handled, the entries handled so far and the running total of their sizes, which
// the worker updates and the display reads every so often.

#include <QString>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace quorbis {

class ToolProgress {
public:
    struct Snapshot {
        QString CurrentPath;
        std::int64_t Counter = 0;
        std::int64_t Total = 0;
    };

    // Asks the worker to stop after the entry it is handling.
    void Cancel() { m_cancelled = true; }
    bool Cancelled() const { return m_cancelled; }
    // Before a run: no path, counters 0, not cancelled.
    void Reset();
    // One more entry handled: its display path, and its size for the total.
    void Advance(const QString &path, std::int64_t size = 0);
    Snapshot Read() const;

private:
    mutable std::mutex m_lock;
    Snapshot m_state;
    std::atomic<bool> m_cancelled{false};
};

} // namespace quorbis

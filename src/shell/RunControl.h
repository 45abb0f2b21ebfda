#pragma once
// The one control of a long job of the core (a scan, a rescan, a search, a tool, the
// cover listing): the job runs synchronously on the thread that calls it and reads
// the wishes set here from any thread (stop, give up a blocked read, quick mode);
// it publishes its progress here under a short lock for whoever shows it (a window's
// timer, qrb's terminal line). One control serves one run.

#include <QElapsedTimer>
#include <QString>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace quorbis {

// What a display shows at one refresh.
struct RunProgress {
    QString Path;              // the entry being handled
    std::int64_t Counter = 0;  // entries handled so far
    std::int64_t Total = 0;    // the job's running sum (sizes, or hits)
    int Percent = 0;           // 0..100 of a step that knows its end; 0 hides a bar
    std::int64_t ElapsedMs = 0; // since the job began (0 before)
    bool Stopping = false;     // a stop was asked for and the job has not ended yet
};

class RunControl {
public:
    RunControl() = default;
    RunControl(const RunControl &) = delete;
    RunControl &operator=(const RunControl &) = delete;

    // Wishes, from any thread. The job stops at its next entry.
    void RequestStop() { m_stop = true; }
    bool StopRequested() const { return m_stop; }
    // After a stop the job did not follow in time: a read or listing that blocks is
    // given up (left to end by itself on its own thread).
    void AbandonReads()
    {
        m_abandon = true;
        m_stop = true;
    }
    bool ReadsAbandoned() const { return m_abandon; }
    void SetQuickMode(bool on) { m_quickMode = on; }
    bool QuickMode() const { return m_quickMode; }
    // The flags themselves, for helpers that wait on them (the read-through check).
    const std::atomic<bool> &StopFlag() const { return m_stop; }
    const std::atomic<bool> &AbandonFlag() const { return m_abandon; }

    // The job's side: Begin on the thread that runs it (the clock starts, the thread
    // is named), End when it returns. JobScope does both.
    void Begin();
    void End();
    bool Running() const { return m_thread != 0; }
    // The thread running the job as the system numbers it, 0 when none: the thread
    // whose priority the tray lowers while the job is out of sight.
    long ThreadId() const { return m_thread; }
    // One more entry handled: its display path, and an amount added to the total.
    void Advance(const QString &path, std::int64_t amount = 0);
    // The path alone (a step inside an entry), the counter unchanged.
    void SetPath(const QString &path);
    // The counter at least count (a job that counts in bulk).
    void RaiseCounter(std::int64_t count);
    void AddTotal(std::int64_t amount);
    void SetPercent(int percent) { m_percent = percent; }
    int Percent() const { return m_percent; }

    RunProgress Read() const;

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_abandon{false};
    std::atomic<bool> m_quickMode{false};
    std::atomic<long> m_thread{0};
    std::atomic<int> m_percent{0};
    mutable std::mutex m_lock;
    QString m_path;               // guarded by m_lock
    std::int64_t m_counter = 0;   // guarded by m_lock
    std::int64_t m_total = 0;     // guarded by m_lock
    QElapsedTimer m_clock;        // guarded by m_lock
};

// Begin on construction, End on destruction: the job's thread is named exactly while
// it runs. A scope inside another one of the same job (a tool running a scan) leaves
// the outer one in charge.
class JobScope {
public:
    explicit JobScope(RunControl &control) : m_control(control), m_outer(!control.Running())
    {
        if (m_outer)
            m_control.Begin();
    }
    ~JobScope()
    {
        if (m_outer)
            m_control.End();
    }
    JobScope(const JobScope &) = delete;
    JobScope &operator=(const JobScope &) = delete;

private:
    RunControl &m_control;
    const bool m_outer;
};

} // namespace quorbis

/*
 * Runs a search on a worker thread while the calling thread waits in short turns, serving the idle
 * and progress callbacks. The database is lent to the worker and taken back in Join, so Join must
 * come before the commit. The worker reports its end and any failure through fields guarded by
 * m_lock.
 */
#include "search/SearchRun.h"

#include "catalogue/QORBDatabase.h"
#include "search/SearchWalker.h"
#include "shell/ErrorReport.h"

#include <QElapsedTimer>
#include <algorithm>
#include <chrono>

namespace quorbis {

namespace {
constexpr const char *kTagExecute = "{11D3D7C7-5D38-4FCB-A4D2-068CA0B91AB4}";
constexpr const char *kTagParams = "{6989D058-F2C3-4136-B40E-96B6BCB11740}";
} // namespace

SearchRun::SearchRun(TSearchingParams &params) : m_params(params) {}

SearchRun::~SearchRun()
{
    Stop();
    Join();
}

void SearchRun::Execute(const ProgressCallback &progress, const IdleCallback &idle, int idlePeriodMs)
{
    Guarded(kTagExecute, [&] {
        if (!CheckConsistency(m_params.Database != nullptr, kTagParams))
            return;
        QElapsedTimer clock;
        clock.start();
        Start();
        std::int64_t lastUpdate = 0;
        bool ended = false;
        while (!ended) {
            if (idle)
                idle();
            const std::int64_t sinceUpdate = clock.elapsed() - lastUpdate;
            if (progress && sinceUpdate > kProgressPeriodMs) {
                progress(clock.elapsed());
                lastUpdate = clock.elapsed();
            }
            // At least 1 ms, so a turn due now still sleeps: 740 ms after the last update leaves
            // 10, and 750 gives 1.
            const std::int64_t untilUpdate = std::max<std::int64_t>(
                1, kProgressPeriodMs - (clock.elapsed() - lastUpdate));
            ended = WaitFor(idle ? std::min<std::int64_t>(idlePeriodMs, untilUpdate) : untilUpdate);
        }
        Join();
        // Ends the reading transaction; nothing was changed.
        m_params.Database->Commit();
        // Read without the lock, as the worker has been joined.
        if (m_failure)
            std::rethrow_exception(m_failure);
    });
}

void SearchRun::Start()
{
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_done = false;
        m_failure = nullptr;
    }
    // An exception leaving the thread's function would end the process, so it is kept for Execute
    // to rethrow.
    m_worker = std::thread([this] {
        std::exception_ptr failure;
        try {
            m_params.Database->AdoptOnThisThread(); // lent to the search until Join
            SearchThread(m_params);
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard<std::mutex> guard(m_lock);
        m_failure = failure;
        m_done = true;
        m_ended.notify_all();
    });
}

bool SearchRun::WaitFor(std::int64_t ms)
{
    std::unique_lock<std::mutex> guard(m_lock);
    // The predicate covers spurious wakeups and a worker that ended before the wait began.
    return m_ended.wait_for(guard, std::chrono::milliseconds(ms), [this] { return m_done; });
}

void SearchRun::Join()
{
    // A second call, as from the destructor after Execute, finds nothing to join and leaves the
    // database alone.
    if (m_worker.joinable()) {
        m_worker.join();
        m_params.Database->AdoptOnThisThread();
    }
}

} // namespace quorbis

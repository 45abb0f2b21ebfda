#pragma once
// One search from start to end on the thread that asks for it (the window's or
// qrb's): runs the worker, reports progress at a fixed period while it waits,
// commits when the worker has ended. The hits go to params.Receiver.

#include "search/SearchingParams.h"

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace quorbis {

class SearchRun {
public:
    static constexpr int kProgressPeriodMs = 750;

    // Called on the waiting thread at most every kProgressPeriodMs with the time
    // since the start.
    using ProgressCallback = std::function<void(std::int64_t elapsedMs)>;
    // Called on every turn of the wait (a window handles its pending events here,
    // a command tests for Ctrl+C); the wait then sleeps at most idlePeriodMs.
    using IdleCallback = std::function<void()>;

    // params must be filled (FillSearchingParams).
    explicit SearchRun(TSearchingParams &params);
    ~SearchRun(); // stops a worker still running and waits for it
    SearchRun(const SearchRun &) = delete;
    SearchRun &operator=(const SearchRun &) = delete;

    // Runs the whole search; returns when the worker has ended and the catalogue is
    // committed. A failure of the worker is passed on here, after the commit.
    void Execute(const ProgressCallback &progress = {}, const IdleCallback &idle = {},
                 int idlePeriodMs = 20);
    // Asks the worker to stop before its next entry (any thread).
    void Stop() { m_params.Stopped = true; }

private:
    void Start();
    // Waits up to ms; true once the worker has ended.
    bool WaitFor(std::int64_t ms);
    void Join();

    TSearchingParams &m_params;
    std::thread m_worker;
    std::mutex m_lock;
    std::condition_variable m_ended;
    bool m_done = false;             // guarded by m_lock
    std::exception_ptr m_failure;    // set by the worker before m_done
};

} // namespace quorbis

#include "shell/AbandonableCall.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace quorbis {

namespace {

constexpr auto kPoll = std::chrono::milliseconds(20);

// Shared by the caller and the thread; the thread keeps it alive after a caller
// that gave up has gone.
struct CallState {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false; // guarded by lock
    std::atomic<bool> stop{false};
};

} // namespace

bool RunAbandonable(std::function<void(const std::atomic<bool> &stop)> work, const RunControl *control)
{
    auto state = std::make_shared<CallState>();
    state->stop = control != nullptr && control->StopRequested();
    std::thread helper([state, work = std::move(work)] {
        work(state->stop);
        const std::lock_guard guard(state->lock);
        state->done = true;
        state->ended.notify_all();
    });
    std::unique_lock guard(state->lock);
    while (!state->ended.wait_for(guard, kPoll, [&] { return state->done; })) {
        if (control == nullptr)
            continue;
        if (control->StopRequested())
            state->stop = true;
        if (control->ReadsAbandoned()) {
            guard.unlock();
            helper.detach(); // it ends when its call returns, if ever
            return false;
        }
    }
    guard.unlock();
    helper.join();
    return true;
}

} // namespace quorbis

/*
 * Lets a worker block on a yes/no question run on the application's thread, without a deadlock
 * when that thread is itself waiting. One mutex guards the wait count, the ending flag and each
 * question's state. The worker and the posted call share the question, so it lives until both have
 * let go.
 */
#include "shell/UiThreadWait.h"

#include "shell/ThreadHandOff.h"

#include <QCoreApplication>
#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace quorbis {

namespace {

std::mutex stateMutex;
std::condition_variable stateChanged;
int uiWaits = 0; // UiThreadWait objects alive
bool uiEnding = false;

bool UiCannotAnswer()
{
    return uiWaits > 0 || uiEnding;
}

// One question on its way: answered on the UI thread, or left by its worker.
struct PendingQuestion {
    bool answered = false;
    bool left = false; // the worker took its default and went on
    bool answer = false;
};

void NotifyAll()
{
    stateChanged.notify_all();
}

} // namespace

UiThreadWait::UiThreadWait()
{
    {
        const std::lock_guard lock(stateMutex);
        ++uiWaits;
    }
    // Wakes workers already waiting, so that they take their defaults; the end of a wait releases
    // nobody and needs no signal.
    NotifyAll();
}

UiThreadWait::~UiThreadWait()
{
    const std::lock_guard lock(stateMutex);
    --uiWaits;
}

void SetUiThreadEnding(bool ending)
{
    {
        const std::lock_guard lock(stateMutex);
        uiEnding = ending;
    }
    NotifyAll();
}

bool AskOnUiThread(std::function<bool()> ask, bool safeDefault)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return ask();
    auto question = std::make_shared<PendingQuestion>();
    {
        const std::lock_guard lock(stateMutex);
        if (UiCannotAnswer())
            return safeDefault;
    }
    PostCall(app, [question, ask = std::move(ask)] {
        {
            const std::lock_guard lock(stateMutex);
            // The worker has gone on with its default, so the user is not asked in vain.
            if (question->left)
                return;
        }
        // Runs unlocked, since a UiThreadWait made inside ask locks the same mutex.
        const bool answer = ask();
        {
            const std::lock_guard lock(stateMutex);
            question->answer = answer;
            question->answered = true;
        }
        NotifyAll();
    });
    std::unique_lock lock(stateMutex);
    stateChanged.wait(lock, [&] { return question->answered || UiCannotAnswer(); });
    // An answer already given wins over a wait begun since.
    if (question->answered)
        return question->answer;
    question->left = true;
    return safeDefault;
}

} // namespace quorbis

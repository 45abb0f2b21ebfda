#include "shell/AbandonableCall.h"
#include "shell/RunControl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

using namespace quorbis;

TEST(RunControl, ProgressAddsUpAndTheWishesHold)
{
    RunControl control;
    EXPECT_EQ(control.ThreadId(), 0);
    EXPECT_EQ(control.Read().ElapsedMs, 0);
    {
        const JobScope job(control);
        EXPECT_EQ(control.ThreadId(), static_cast<long>(gettid()));
        control.Advance(QStringLiteral("a"), 10);
        control.Advance(QStringLiteral("b"), 5);
        control.SetPath(QStringLiteral("b/inner"));
        control.RaiseCounter(1); // never lowers
        control.AddTotal(1);
        control.SetPercent(40);
    }
    EXPECT_EQ(control.ThreadId(), 0);
    const RunProgress progress = control.Read();
    EXPECT_EQ(progress.Path, QStringLiteral("b/inner"));
    EXPECT_EQ(progress.Counter, 2);
    EXPECT_EQ(progress.Total, 16);
    EXPECT_EQ(progress.Percent, 40);
    EXPECT_FALSE(progress.Stopping);

    control.SetQuickMode(true);
    EXPECT_TRUE(control.QuickMode());
    control.AbandonReads(); // giving up a read is a stop as well
    EXPECT_TRUE(control.StopRequested());
    EXPECT_TRUE(control.ReadsAbandoned());
    EXPECT_TRUE(control.Read().Stopping);
}

// The display reads while the job writes; a stop from the reader's side ends the job.
TEST(RunControl, AJobOnAnotherThreadIsReadAndStopped)
{
    RunControl control;
    std::thread job([&] {
        const JobScope scope(control);
        std::int64_t n = 0;
        while (!control.StopRequested())
            control.Advance(QString::number(++n), 1);
    });
    while (control.Read().Counter < 100)
        std::this_thread::yield();
    EXPECT_NE(control.ThreadId(), 0);
    control.RequestStop();
    job.join();
    const RunProgress progress = control.Read();
    EXPECT_EQ(progress.Counter, progress.Total);
    EXPECT_EQ(progress.Path, QString::number(progress.Counter));
    EXPECT_EQ(control.ThreadId(), 0);
}

// A call that blocks for good is given up once reads are abandoned; its thread ends
// by itself later, on what it owns. One that ends is waited for; a stop reaches it.
TEST(AbandonableCall, BlockedCallIsGivenUpAndEndsByItselfLater)
{
    struct Gate {
        std::mutex lock;
        std::condition_variable opened;
        bool open = false;
        std::atomic<bool> ended{false};
    };
    auto gate = std::make_shared<Gate>();
    RunControl control;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        control.RequestStop(); // not enough: the call does not look at it
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        control.AbandonReads();
    });
    const bool ended = RunAbandonable(
        [gate](const std::atomic<bool> &) {
            std::unique_lock hold(gate->lock);
            gate->opened.wait(hold, [&] { return gate->open; });
            gate->ended = true;
        },
        &control);
    canceller.join();
    EXPECT_FALSE(ended);
    EXPECT_FALSE(gate->ended);
    {
        const std::lock_guard hold(gate->lock);
        gate->open = true;
    }
    gate->opened.notify_all();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!gate->ended && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(gate->ended);

    RunControl stopped;
    int rounds = 0;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stopped.RequestStop();
    });
    EXPECT_TRUE(RunAbandonable(
        [&rounds](const std::atomic<bool> &stop) {
            while (!stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            rounds = 1;
        },
        &stopped));
    stopper.join();
    EXPECT_EQ(rounds, 1); // seen after the call: it was waited for
}

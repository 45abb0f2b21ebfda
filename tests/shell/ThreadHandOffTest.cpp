/*
 * Checks how calls are handed to the thread a QObject lives in: PostCall queues and returns,
 * CallAndWait blocks until the call has run. Posted calls need the receiver's event loop, which
 * RunEventsUntil turns by hand because no application loop runs in a test.
 */
#include "shell/ThreadHandOff.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

using namespace quorbis;

namespace {

// Runs the UI thread's event loop until done() holds (at most a few seconds).
void RunEventsUntil(const std::function<bool()> &done)
{
    // A false condition ends the loop after 500 rounds without an error, so callers check the
    // result themselves afterwards.
    for (int i = 0; i < 500 && !done(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

} // namespace

TEST(ThreadHandOff, CallsFromAnotherThreadRunOnTheReceiversThreadInOrder)
{
    QObject receiver;
    std::vector<int> order;
    std::vector<bool> onReceiverThread;
    std::thread sender([&] {
        for (int i = 0; i < 50; ++i)
            PostCall(&receiver, [&, i] {
                order.push_back(i);
                onReceiverThread.push_back(QThread::currentThread() == receiver.thread());
            });
    });
    // Joining first means all 50 calls are posted before any runs, and the vectors are then
    // touched by this thread alone, without a lock.
    sender.join();
    RunEventsUntil([&] { return order.size() == 50; });
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(order[i], i);
        EXPECT_TRUE(onReceiverThread[i]);
    }
}

TEST(ThreadHandOff, ACallToAReceiverThatIsGoneIsDroppedAndWhatItHeldIsFreed)
{
    auto receiver = std::make_unique<QObject>();
    auto held = std::make_shared<int>(1);
    bool ran = false;
    PostCall(receiver.get(), [&ran, held] { ran = true; });
    receiver.reset();
    // The queued call holds the second reference; a count of 1 shows that it was destroyed
    // although it did not run.
    RunEventsUntil([&] { return held.use_count() == 1; });
    EXPECT_FALSE(ran);
    EXPECT_EQ(held.use_count(), 1);
}

TEST(ThreadHandOff, CallAndWaitReturnsOnceTheCallRanOnTheReceiversThread)
{
    QThread worker;
    worker.start();
    QObject onWorker;
    onWorker.moveToThread(&worker);
    // The UI thread waits for the worker: the value written there is seen here.
    int answer = 0;
    QThread *ranOn = nullptr;
    CallAndWait(&onWorker, [&] {
        answer = 42;
        ranOn = QThread::currentThread();
    });
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(ranOn, &worker);
    // A QThread must not be destroyed while it runs, so the loop is ended and waited for before
    // the locals go.
    worker.quit();
    worker.wait();
}

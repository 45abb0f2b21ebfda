// The wait indicator: hourglass at once, the box only after the delay, nesting,
// and a box that keeps animating while a long call runs on the worker.

#include "shell/PauseHolder.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <chrono>
#include <thread>

namespace {

// Waits (up to 5 s on a loaded machine) for the box to show.
bool WaitForBox(const TPauseHolder &holder)
{
    for (int i = 0; i < 250 && !holder.BoxVisible(); ++i)
        QTest::qWait(20);
    return holder.BoxVisible();
}

class PauseHolderTest : public ::testing::Test {
protected:
    void SetUp() override { m_holder.SetDelay(150); }

    TPauseHolder m_holder{[] { return QStringLiteral("Please wait"); }, []() -> QWidget * { return nullptr; }};
};

TEST_F(PauseHolderTest, BoxOnlyAfterTheDelayAndUntilTheOutermostEnd)
{
    m_holder.BeginWait(true);
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(m_holder.BoxVisible());
    ASSERT_TRUE(WaitForBox(m_holder));
    EXPECT_EQ(m_holder.Box()->size(), QSize(160, 40));

    m_holder.BeginWait(true);
    m_holder.BeginWait(false);
    m_holder.EndWait();
    m_holder.EndWait();
    EXPECT_TRUE(m_holder.BoxVisible());
    m_holder.EndWait();
    EXPECT_FALSE(m_holder.BoxVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(m_holder.Depth(), 0);
}

TEST_F(PauseHolderTest, ShortWaitsAndCursorOnlyWaitsShowNoBox)
{
    m_holder.EndWait(); // without a wait: nothing changes
    EXPECT_EQ(m_holder.Depth(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    m_holder.SetDelay(1000);
    m_holder.BeginWait(true);
    QTest::qWait(50);
    m_holder.EndWait();
    QTest::qWait(1200);
    EXPECT_FALSE(m_holder.BoxVisible());

    m_holder.BeginWait(false);
    QTest::qWait(400);
    EXPECT_FALSE(m_holder.BoxVisible());
    m_holder.EndWait();
}

TEST_F(PauseHolderTest, BoxAnimatesWhileTheCallRunsOnTheWorker)
{
    std::set<int> frames;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (m_holder.Box())
            frames.insert(m_holder.Box()->Frame());
    });
    sampler.start(50);
    bool ran = false;
    m_holder.Run(true, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2200));
        ran = true;
    });
    EXPECT_TRUE(ran);
    EXPECT_GE(frames.size(), 3u);
    EXPECT_FALSE(m_holder.BoxVisible());
    EXPECT_EQ(m_holder.Depth(), 0);

    // A failure of the call comes back on the UI thread after the wait ended.
    EXPECT_THROW(m_holder.Run(false, [] { throw std::runtime_error("engine"); }), std::runtime_error);
    EXPECT_EQ(m_holder.Depth(), 0);
}

} // namespace

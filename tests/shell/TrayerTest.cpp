// The tray icon: one icon however often the program hides, the four frames cycled
// by the tips and not reset by hiding, tips cut to 63 characters, a click or the
// menu that brings the windows back, the menu's Stop, the worker's lower priority, and minimising alone where
// no notification area exists.

#include "shell/gui/Trayer.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace quorbis;

namespace {

// A worker that waits until the test lets it end, and tells its thread number.
class WaitingWorker {
public:
    WaitingWorker()
        : m_thread([this] {
              m_id = static_cast<long>(gettid());
              std::unique_lock<std::mutex> guard(m_lock);
              m_ended.wait(guard, [this] { return m_end; });
          })
    {
        while (m_id == 0)
            std::this_thread::yield();
    }
    ~WaitingWorker()
    {
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            m_end = true;
        }
        m_ended.notify_all();
        m_thread.join();
    }
    long Id() const { return m_id; }
    int Nice() const { return getpriority(PRIO_PROCESS, static_cast<id_t>(m_id)); }

private:
    std::atomic<long> m_id{0};
    std::mutex m_lock;
    std::condition_variable m_ended;
    bool m_end = false;
    std::thread m_thread;
};

} // namespace

TEST(TrayerTest, IconTipsAndFrames)
{
    QWidget window;
    window.show();
    TTrayer trayer(true);
    trayer.RestoreFromTray(); // not in the tray: nothing
    trayer.SetTip(QStringLiteral("ignored"));
    EXPECT_FALSE(trayer.IsInTray());
    EXPECT_EQ(trayer.IconsAdded(), 0);

    trayer.HideToTray();
    trayer.HideToTray();
    EXPECT_TRUE(trayer.IsInTray());
    EXPECT_EQ(trayer.IconsAdded(), 1);
    EXPECT_TRUE(trayer.IconVisible());
    EXPECT_EQ(trayer.FrameShown(), 0);
    EXPECT_EQ(trayer.Tip(), QStringLiteral("Talvern Quorbis"));
    EXPECT_TRUE(window.isMinimized());

    std::vector<int> frames;
    for (int tip = 0; tip < 6; ++tip) {
        trayer.SetTip(QStringLiteral("Scanned: %1").arg(tip));
        frames.push_back(trayer.FrameShown());
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 3, 0, 1}));
    const QString longTip(80, QLatin1Char('x'));
    trayer.SetTip(longTip);
    EXPECT_EQ(trayer.Tip(), longTip.left(63));

    trayer.RestoreFromTray();
    EXPECT_FALSE(trayer.IsInTray());
    EXPECT_FALSE(trayer.IconVisible());
    EXPECT_FALSE(window.isMinimized());

    // Hiding shows frame 0 again, but the next tip goes on where the cycle stopped.
    trayer.HideToTray();
    EXPECT_EQ(trayer.FrameShown(), 0);
    EXPECT_EQ(trayer.IconsAdded(), 2);
    trayer.SetTip(QStringLiteral("again"));
    EXPECT_EQ(trayer.FrameShown(), 3);
    trayer.RestoreFromTray();
}

TEST(TrayerTest, MenuRestoresAndStops)
{
    QWidget window;
    window.show();
    TTrayer trayer(true);
    const auto item = [&trayer](const char *name) {
        return trayer.Menu().findChild<QAction *>(QString::fromLatin1(name));
    };
    trayer.HideToTray();
    ASSERT_NE(item("miTrayRestore"), nullptr);
    ASSERT_NE(item("miTrayStop"), nullptr);
    EXPECT_FALSE(item("miTrayRestore")->text().isEmpty());
    EXPECT_FALSE(item("miTrayStop")->isEnabled()); // nothing to stop
    // The right button opens the menu instead of restoring.
    emit trayer.findChild<QSystemTrayIcon *>()->activated(QSystemTrayIcon::Context);
    EXPECT_TRUE(trayer.IsInTray());
    item("miTrayRestore")->trigger();
    EXPECT_FALSE(trayer.IsInTray());
    EXPECT_FALSE(window.isMinimized());

    // Stop: the windows come back first, then the job is asked to stop, once.
    int stops = 0;
    bool minimisedAtStop = true;
    trayer.HideToTray();
    trayer.SetStopHandler([&] {
        ++stops;
        minimisedAtStop = window.isMinimized();
    });
    EXPECT_TRUE(item("miTrayStop")->isEnabled());
    item("miTrayStop")->trigger();
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(minimisedAtStop);
    EXPECT_FALSE(trayer.IsInTray());
    // The handler belongs to that stay in the tray only.
    trayer.HideToTray();
    EXPECT_FALSE(item("miTrayStop")->isEnabled());
    item("miTrayStop")->trigger();
    EXPECT_EQ(stops, 1);
    trayer.RestoreFromTray();
}

TEST(TrayerTest, AnyClickOnTheIconRestores)
{
    QWidget window;
    window.show();
    TTrayer trayer(true);
    for (const auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick, QSystemTrayIcon::MiddleClick}) {
        trayer.HideToTray();
        ASSERT_TRUE(trayer.IsInTray());
        QSystemTrayIcon *icon = trayer.findChild<QSystemTrayIcon *>();
        ASSERT_NE(icon, nullptr);
        emit icon->activated(reason);
        EXPECT_FALSE(trayer.IsInTray()) << reason;
        EXPECT_FALSE(window.isMinimized()) << reason;
    }
}

TEST(TrayerTest, WorkerRunsLowerWhileInTheTray)
{
    WaitingWorker worker;
    const int before = worker.Nice();
    // Raising it again needs the system's leave (RLIMIT_NICE); without it the thread
    // (which may outlive the job) is not lowered at all.
    rlimit limit{};
    const bool restorable = geteuid() == 0
                            || (getrlimit(RLIMIT_NICE, &limit) == 0
                                && limit.rlim_cur >= static_cast<rlim_t>(20 - before));
    TTrayer trayer(true);
    trayer.HideToTray(worker.Id());
    EXPECT_EQ(worker.Nice() > before, restorable);
    trayer.RestoreFromTray();
    EXPECT_EQ(worker.Nice(), before); // never left lower
}

TEST(TrayerTest, WithoutNotificationAreaOnlyMinimises)
{
    QWidget window;
    window.show();
    TTrayer trayer(false);
    trayer.HideToTray();
    EXPECT_TRUE(trayer.IsInTray());
    EXPECT_FALSE(trayer.IconVisible());
    EXPECT_EQ(trayer.IconsAdded(), 0);
    EXPECT_TRUE(window.isMinimized());
    trayer.SetTip(QStringLiteral("no icon to show it"));
    trayer.RestoreFromTray();
    EXPECT_FALSE(window.isMinimized());
}

// The read-through check's helper thread: a blocked open is given up when the walk
// abandons its reads or after the slow-read limit, and a helper given up on ends
// by itself once its open returns.

#include "scanning/chain/ReadThrough.h"
#include "support/LeasedFile.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using namespace quorbis;

TEST(ReadThroughTest, BlockedOpenIsGivenUp)
{
    const QString folder = TestSupport::NewFolder(QStringLiteral("blocked"));
    LeasedFile leased(folder + QStringLiteral("/scratched.bin"), QByteArray(20000, 'x'));
    std::atomic<bool> interrupted{false};
    std::atomic<bool> abandoned{false};

    // Abandoned by the walk long before the slow-read limit.
    QElapsedTimer clock;
    clock.start();
    std::thread abandon([&abandoned] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        abandoned = true;
    });
    EXPECT_EQ(ReadThrough(leased.Path(), interrupted, abandoned, 60000), ReadThroughResult::GivenUp);
    abandon.join();
    EXPECT_LT(clock.elapsed(), 5000);

    // The slow-read limit alone; a stop request does not end a blocked open.
    abandoned = false;
    interrupted = true;
    clock.restart();
    EXPECT_EQ(ReadThrough(leased.Path(), interrupted, abandoned, 300), ReadThroughResult::GivenUp);
    EXPECT_GE(clock.elapsed(), 300);
    leased.Release(); // the helpers given up on finish now

    interrupted = false;
    EXPECT_EQ(ReadThrough(leased.Path(), interrupted, abandoned, 5000), ReadThroughResult::Complete);
}

TEST(ReadThroughTest, OnlyRegularFilesAreRead)
{
    const QString folder = TestSupport::NewFolder(QStringLiteral("kinds"));
    const QString fifo = folder + QStringLiteral("/pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    std::atomic<bool> interrupted{false};
    std::atomic<bool> abandoned{false};
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(ReadThrough(fifo, interrupted, abandoned, 5000), ReadThroughResult::Short);
    EXPECT_EQ(ReadThrough(folder, interrupted, abandoned, 5000), ReadThroughResult::Short);
    EXPECT_EQ(ReadThrough(folder + QStringLiteral("/missing"), interrupted, abandoned, 5000), ReadThroughResult::Short);
    EXPECT_LT(clock.elapsed(), 2000); // none of them waited for a writer
}

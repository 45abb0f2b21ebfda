/*
 * Tests a file reader whose memory map survives the file being cut by someone else. Reading a
 * mapped page that lies wholly beyond the new end raises a bus error; for its own maps the reader
 * turns this into zeroes and remembers it, which Intact reports. The tests build files of lettered
 * pages, map them, change the file on disk and then read chosen bytes. Further tests cover the
 * size fixed at opening, several threads at once, and bus errors from foreign maps, which must
 * still be fatal.
 */
#include "scanning/SourceFile.h"
#include "support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace quorbis;

namespace {

// The cut tests need this to match the system's page size: only pages wholly beyond the end of the
// file fault, while the rest of the page holding the end simply reads as zeroes.
constexpr qsizetype kPage = 4096;

// A file of pages * kPage bytes, each page filled with 'a' + its number.
QString PagedFile(const QString &folder, const QString &name, int pages)
{
    QByteArray bytes;
    for (int page = 0; page < pages; ++page)
        bytes += QByteArray(kPage, static_cast<char>('a' + page));
    const QString path = folder + QLatin1Char('/') + name;
    TestSupport::WriteFile(path, bytes);
    return path;
}

// Works by path, so it changes the file behind a reader that is already open, and it can grow a
// file as well as cut it. A failed assertion leaves just this helper; the calling test goes on.
void CutTo(const QString &path, qint64 size)
{
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), size), 0);
}

TEST(SourceFileTest, OpensRegularFilesOnlyAndReadsExactly)
{
    const QString folder = TestSupport::NewFolder(QStringLiteral("source"));
    const QString plain = folder + QStringLiteral("/plain.bin");
    TestSupport::WriteFile(plain, QByteArray("0123456789"));
    SourceFile file(plain);
    ASSERT_TRUE(file.IsOpen());
    char buffer[8] = {};
    EXPECT_TRUE(file.ReadExact(buffer, 8));
    EXPECT_FALSE(file.ReadExact(buffer, 8)); // only two bytes left
    // The map covers all ten bytes, whatever the reads before it have consumed.
    EXPECT_EQ(file.MapAll(), QByteArrayView("0123456789"));

    const QString fifo = folder + QStringLiteral("/pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(SourceFile(fifo).IsOpen()); // would block without a writer
    EXPECT_FALSE(SourceFile(folder).IsOpen());
    EXPECT_FALSE(SourceFile(folder + QStringLiteral("/missing")).IsOpen());
}

TEST(SourceFileTest, FileCutAfterMappingReadsAsZeroesAndIsNoLongerIntact)
{
    const QString folder = TestSupport::NewFolder(QStringLiteral("cut"));
    const QString path = PagedFile(folder, QStringLiteral("cut.bin"), 4);
    SourceFile source(path);
    const QByteArrayView bytes = source.MapAll();
    ASSERT_EQ(bytes.size(), 4 * kPage);
    EXPECT_EQ(bytes[kPage], 'b');
    EXPECT_TRUE(source.Intact());

    // The new end is 4106, so offset 4101 is still in the file. Offset 8193 lies in the third
    // page, which is now wholly gone, and reading it faults.
    CutTo(path, kPage + 10);
    EXPECT_EQ(bytes[kPage + 5], 'b');   // still in the file
    // The cut alone changes nothing here: Intact turns false when a lost page is touched. Code
    // that uses the map must therefore ask after reading the bytes, not before.
    EXPECT_TRUE(source.Intact());
    EXPECT_EQ(bytes[2 * kPage + 1], '\0'); // beyond the new end
    EXPECT_FALSE(source.Intact());
    EXPECT_EQ(bytes[4 * kPage - 1], '\0'); // the rest of the map, without a further fault
    EXPECT_EQ(bytes[0], 'a');
}

TEST(SourceFileTest, OneSizeFromOpeningEvenWhenTheFileGrows)
{
    const QString folder = TestSupport::NewFolder(QStringLiteral("grow"));
    const QString path = PagedFile(folder, QStringLiteral("grow.bin"), 1);
    SourceFile source(path);
    ASSERT_TRUE(source.IsOpen());
    CutTo(path, 3 * kPage); // grows it
    EXPECT_EQ(source.Size(), kPage);
    EXPECT_EQ(source.MapAll().size(), kPage);
    EXPECT_TRUE(source.Intact());
}

TEST(SourceFileTest, MapsOnSeveralThreadsEachSeeTheirOwnCut)
{
    const QString folder = TestSupport::NewFolder(QStringLiteral("threads"));
    constexpr int kThreads = 4;
    constexpr int kRounds = 25;
    // The vectors have their full size before the threads start and each thread writes just its
    // own element, so no lock is needed.
    std::vector<int> cutSeen(kThreads, 0);
    std::vector<int> wholeSeen(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                const QString path = PagedFile(folder, QStringLiteral("t%1-%2").arg(t).arg(round), 3);
                SourceFile cut(path);
                SourceFile whole(PagedFile(folder, QStringLiteral("w%1-%2").arg(t).arg(round), 3));
                const QByteArrayView cutBytes = cut.MapAll();
                const QByteArrayView wholeBytes = whole.MapAll();
                // Odd rounds cut the file after mapping; the other file is never cut.
                const bool cutNow = round % 2 == 1;
                // Leaving early keeps this thread's counts below kRounds, so the checks after the
                // join report it.
                if (cutNow && ::truncate(QFile::encodeName(path).constData(), kPage) != 0)
                    return;
                // A round counts when what was seen agrees with what was done: zeroes and not
                // intact after a cut, neither without one. The byte is read first, since that read
                // is what makes Intact turn false. All 25 rounds must count, the 12 odd ones with
                // a cut and the 13 even ones without.
                cutSeen[t] += (cutBytes[2 * kPage] == '\0' && !cut.Intact()) == cutNow ? 1 : 0;
                wholeSeen[t] += wholeBytes[2 * kPage] == 'c' && whole.Intact() ? 1 : 0;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(cutSeen[t], kRounds) << t;
        EXPECT_EQ(wholeSeen[t], kRounds) << t;
    }
}

// Only the guarded maps are rescued: any other bus error still ends the process.
TEST(SourceFileDeathTest, BusErrorOutsideTheGuardedMapsStillEndsTheProcess)
{
    // In this style the child process starts the test binary again instead of just forking, so it
    // runs this test from its beginning, file setup included.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString folder = TestSupport::NewFolder(QStringLiteral("death"));
    const QString guarded = PagedFile(folder, QStringLiteral("guarded.bin"), 1);
    const QString plain = PagedFile(folder, QStringLiteral("plain.bin"), 2);
    const auto readCutPlainMap = [&] {
        SourceFile source(guarded);
        (void)source.MapAll(); // installs the handler
        QFile file(plain);
        if (!file.open(QIODevice::ReadOnly))
            return;
        // This map is made directly and not by SourceFile, so the handler must not rescue it. The
        // volatile pointer keeps the compiler from dropping the read that faults.
        const auto *map = static_cast<const volatile char *>(
            ::mmap(nullptr, 2 * kPage, PROT_READ, MAP_PRIVATE, file.handle(), 0));
        if (::truncate(QFile::encodeName(plain).constData(), 0) == 0)
            std::fprintf(stderr, "read %d\n", map[kPage]);
    };
    EXPECT_DEATH(readCutPlainMap(), "");
}

} // namespace

// Full scans with the extractors on a pool of threads: the catalogue they leave is the
// one-thread walk's, ID for ID and byte for byte; a stop ends them early with a
// catalogue the next rescan completes; a chain blocked for good is walked away from.

#include "ScanFixture.h"
#include "support/LeasedFile.h"
#include "support/TestSupport.h"

#include "catalogue/UnfinishedMark.h"
#include "scanning/chain/FileInfoChain.h"
#include "scanning/engine/FolderScanner.h"
#include "scanning/engine/Rescan.h"
#include "scanning/engine/ScanEntryWriter.h"
#include "scanning/engine/VolumeScan.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace quorbis;

using namespace ScanFixture;
using TestSupport::WriteFile;

namespace {

// Runs a tool to its end; its exit code, -1 when it did not run. Through fork, which
// ThreadSanitizer follows, rather than QProcess, whose start shares the test's memory
// with the child for a moment and leaves ThreadSanitizer's view of the locks taken
// wrong for the scans that follow.
int Run(const QString &program, const QStringList &args)
{
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString &arg : args)
        words.push_back(QFile::encodeName(arg));
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Reads every file once, so that the access times a scan stores no longer move when
// the first scan reads them (relatime).
void SettleAccessTimes(const QString &tree)
{
    QDirIterator files(tree, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        file.readAll();
    }
}

void MakeJpeg(const QString &path, const char *size, const char *picture)
{
    ASSERT_EQ(Run(QStringLiteral("convert"), {QStringLiteral("-size"), QString::fromLatin1(size),
                                              QString::fromLatin1(picture), path}),
              0);
}

void MakeMp3(const QString &path, const char *seconds, const char *tone, const char *title)
{
    const QString wave = path + QStringLiteral(".wav");
    ASSERT_EQ(Run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                          QStringLiteral("-c"), QStringLiteral("2"), wave, QStringLiteral("synth"),
                                          QString::fromLatin1(seconds), QStringLiteral("sine"), QString::fromLatin1(tone)}),
              0);
    ASSERT_EQ(Run(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("--tt"), QString::fromLatin1(title),
                                           QStringLiteral("--ta"), QStringLiteral("Pool"), wave, path}),
              0);
    QFile::remove(wave);
}

// Photos, songs, a ZIP of more members than one hand-over holds, a TAR, texts the
// text cache takes, plain files and nested folders: something for every kind of
// extractor, with attachments (thumbnails, previews, cached text) and members.
QString MixedFolder()
{
    const QString tree = TestSupport::NewFolder(QStringLiteral("mixed"));
    const QString loose = TestSupport::NewFolder(QStringLiteral("mixed-members"));
    for (const char *folder : {"/photos/trip", "/music", "/archives"})
        EXPECT_TRUE(QDir().mkpath(tree + QString::fromLatin1(folder)));
    MakeJpeg(tree + QStringLiteral("/photos/fractal.jpg"), "800x600", "plasma:fractal");
    MakeJpeg(tree + QStringLiteral("/photos/sky.jpg"), "640x480", "gradient:skyblue-navy");
    MakeJpeg(tree + QStringLiteral("/photos/trip/sea.jpg"), "1024x768", "plasma:blue-green");
    MakeJpeg(loose + QStringLiteral("/cover.jpg"), "300x300", "gradient:red-yellow");
    MakeMp3(tree + QStringLiteral("/music/low.mp3"), "3", "220", "Low");
    MakeMp3(tree + QStringLiteral("/music/high.mp3"), "2", "880", "High");
    for (int i = 0; i < 1300; ++i)
        WriteFile(loose + QStringLiteral("/many/d%1/note%2.txt").arg(i % 7).arg(i), QByteArray::number(i));
    WriteFile(loose + QStringLiteral("/readme.txt"), "inside the archives");
    // Run inside the members' folder, so that they are stored by relative names.
    const auto archive = [&](const QString &program, const QStringList &args) {
        const QStringList shell = {QStringLiteral("-c"), QStringLiteral("cd \"$0\" && exec \"$@\""), loose, program};
        EXPECT_EQ(Run(QStringLiteral("sh"), shell + args), 0) << program.toStdString();
    };
    archive(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), tree + QStringLiteral("/archives/many.zip"),
                                    QStringLiteral("many"), QStringLiteral("readme.txt")});
    archive(QStringLiteral("zip"), {QStringLiteral("-q"), tree + QStringLiteral("/music/cover.zip"), QStringLiteral("cover.jpg")});
    archive(QStringLiteral("tar"), {QStringLiteral("-cf"), tree + QStringLiteral("/archives/bundle.tar"),
                                    QStringLiteral("readme.txt"), QStringLiteral("cover.jpg"), QStringLiteral("many/d3")});
    WriteFile(tree + QStringLiteral("/readme.txt"), "The mixed folder.\nSecond line.\n");
    WriteFile(tree + QStringLiteral("/photos/trip/notes.nfo"), "sea, sky and rocks");
    WriteFile(tree + QStringLiteral("/plain.bin"), QByteArray(70000, 'p'));
    WriteFile(tree + QStringLiteral("/empty/deeper/tiny.dat"), "t");
    // Big enough to be read whole under the read gate rather than cached (sparse).
    QFile disk(tree + QStringLiteral("/images/disk.img"));
    EXPECT_TRUE(QDir().mkpath(tree + QStringLiteral("/images")) && disk.open(QIODevice::WriteOnly)
                && disk.resize(std::int64_t{40} << 20));
    disk.close();
    SettleAccessTimes(tree);
    return tree;
}

struct WalkMode {
    const char *title;
    ChainReader::Place place;
    int threads;
    std::optional<ExtractorPool::DeviceReads> reads;
};

TEST(ExtractorPool, LeavesTheCatalogueAOneThreadWalkLeavesRowForRowBytesIncluded)
{
    const QString tree = MixedFolder();
    const WalkMode modes[] = {
        {"in place", ChainReader::Place::CallerThread, 1, std::nullopt},
        {"one reader thread", ChainReader::Place::ReaderThread, 1, std::nullopt},
        {"pool of 2", ChainReader::Place::ReaderThread, 2, ExtractorPool::DeviceReads::Parallel},
        {"pool of 3, one file read at a time", ChainReader::Place::ReaderThread, 3,
         ExtractorPool::DeviceReads::OneAtATime},
    };
    QStringList first;
    std::int64_t firstCounted = 0;
    for (const WalkMode &mode : modes) {
        SCOPED_TRACE(mode.title);
        auto database = NewCatalogue(QStringLiteral("pool-same-%1").arg(&mode - modes));
        TScanningParams params;
        params.ComputeChecksums = true;
        params.CacheAudio = true;
        params.CacheMasks = {QStringLiteral("*.txt"), QStringLiteral("*.nfo")};
        const std::int32_t rootId = PrepareWalk(*database, params, tree);
        FolderScanner(params, RunFileInfoChain, ScanEntryWriter::WriteMode::Direct, mode.place, mode.threads, mode.reads)
            .ScanFolder(rootId, QString());
        database->Commit();
        const QStringList rows = DumpRows(*database);
        if (&mode == modes) {
            first = rows;
            firstCounted = params.FilesScanned();
            // What the comparison stands on: members, thumbnails, previews, cached text.
            const auto stored = Catalogued(*database, rootId);
            EXPECT_GT(rows.size(), 1300);
            EXPECT_EQ(stored.count(QStringLiteral("archives/bundle.tar/many/d3/note3.txt")), 1u);
            EXPECT_NE(stored.at(QStringLiteral("photos/sky.jpg")).AttachType, 0);
            EXPECT_NE(stored.at(QStringLiteral("music/low.mp3")).AttachType, 0);
            EXPECT_NE(stored.at(QStringLiteral("readme.txt")).AttachType, 0);
            EXPECT_TRUE(stored.at(QStringLiteral("music/high.mp3")).Properties.contains(QStringLiteral("High")));
            continue;
        }
        EXPECT_EQ(params.FilesScanned(), firstCounted);
        ASSERT_EQ(rows.size(), first.size());
        for (qsizetype row = 0; row < rows.size(); ++row)
            ASSERT_EQ(rows[row], first[row]) << "row " << row;
    }
}

// Every file's path, size, properties and attachment kind below the root.
QStringList Described(TQORBDatabase &database, std::int32_t rootId)
{
    QStringList lines;
    for (const auto &[path, entry] : Catalogued(database, rootId))
        lines << QStringLiteral("%1|%2|%3|%4|%5")
                     .arg(path)
                     .arg(entry.FileSize)
                     .arg(QString::number(entry.Modified, 'f', 6))
                     .arg(entry.Properties)
                     .arg(int(entry.AttachType));
    return lines;
}

constexpr int kCopies = 80;

// kCopies photos (copies of one) in three folders, a thumbnail to make for each.
QString PhotoFolder(const QString &name)
{
    const QString tree = TestSupport::NewFolder(name);
    for (const char *folder : {"/a", "/b", "/c"})
        EXPECT_TRUE(QDir().mkpath(tree + QString::fromLatin1(folder)));
    MakeJpeg(tree + QStringLiteral("/a/photo.jpg"), "1600x1200", "plasma:fractal");
    for (int i = 1; i < kCopies; ++i)
        EXPECT_TRUE(QFile::copy(tree + QStringLiteral("/a/photo.jpg"),
                                tree + QStringLiteral("/%1/photo%2.jpg").arg(QChar(u'a' + i % 3)).arg(i)));
    SettleAccessTimes(tree);
    return tree;
}

// Stopped after a few files, the pooled scan returns with part of the folder written,
// every row named, files either complete or marked not yet read, the volume marked
// unfinished; a rescan then brings it to what a full scan gives.
TEST(ExtractorPool, AStoppedScanLeavesACatalogueTheRescanCompletes)
{
    const QString tree = PhotoFolder(QStringLiteral("pool-stop"));
    ScanSettings settings;
    settings.FolderPath = tree;
    settings.Caption = QStringLiteral("Photos");
    settings.ExtractorThreads = 2;

    auto full = NewCatalogue(QStringLiteral("pool-stop-full"));
    VolumeScan complete(*full, 0, RunFileInfoChain);
    ASSERT_TRUE(complete.Run(settings));
    const QStringList expected = Described(*full, complete.RootID());

    auto database = NewCatalogue(QStringLiteral("pool-stop"));
    const QString file = database->FileName();
    VolumeScan scan(*database, 0, RunFileInfoChain);
    RunControl control;
    std::thread user([&] {
        while (control.Read().Counter < 12)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        control.RequestStop();
    });
    const bool completed = scan.Run(settings, control);
    user.join();
    EXPECT_FALSE(completed);
    database->Close();
    ASSERT_TRUE(database->Open(file));

    const auto stored = Catalogued(*database, scan.RootID());
    int files = 0;
    for (const auto &[path, entry] : stored) {
        EXPECT_FALSE(path.isEmpty() || path.endsWith(QLatin1Char('/'))) << "a row without a name";
        if (entry.IsFolder())
            continue;
        ++files;
        const qint64 size = QFileInfo(tree + QLatin1Char('/') + path).size();
        EXPECT_TRUE(entry.FileSize == size || entry.FileSize == ScanEntryWriter::kNotYetRead) << path.toStdString();
        if (entry.FileSize == size) {
            EXPECT_NE(entry.AttachType, 0) << path.toStdString() << " written complete without its thumbnail";
        }
    }
    EXPECT_LT(files, kCopies) << "the stop came after the end";
    const FilePtr root = TQORBFile::Acquire(scan.RootID());
    ASSERT_TRUE(database->ReadNotes(*root));
    EXPECT_TRUE(root->Properties.contains(kUnfinishedMarkName + QLatin1Char('=') + kUnfinishedMarkValue));

    Rescan rescan(*database, scan.RootID(), RunFileInfoChain);
    ASSERT_TRUE(rescan.Run(QString(), settings));
    EXPECT_EQ(Described(*database, scan.RootID()), expected);
}

// Quick mode switched on in the middle: no chain starts after the switch, so the
// files that had theirs are among the names walked by then, and in the walk's (ID)
// order every file with its chain comes before every file without.
TEST(ExtractorPool, QuickModeSwitchedOnStartsNoFurtherChain)
{
    const QString tree = PhotoFolder(QStringLiteral("pool-quick"));
    auto database = NewCatalogue(QStringLiteral("pool-quick"));
    ScanSettings settings;
    settings.FolderPath = tree;
    settings.Caption = QStringLiteral("Photos");
    settings.ExtractorThreads = 2;
    VolumeScan scan(*database, 0, RunFileInfoChain);
    RunControl control;
    std::int64_t walkedAtSwitch = 0;
    std::thread user([&] {
        while (control.Read().Counter < 12)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        walkedAtSwitch = control.Read().Counter;
        control.SetQuickMode(true);
    });
    EXPECT_TRUE(scan.Run(settings, control));
    user.join();

    std::map<std::int32_t, bool> thumbnailed; // by ID
    for (const auto &[path, entry] : Catalogued(*database, scan.RootID()))
        if (!entry.IsFolder())
            thumbnailed[entry.ID] = entry.AttachType != 0;
    EXPECT_EQ(thumbnailed.size(), std::size_t(kCopies));
    QString pattern;
    int chained = 0;
    for (const auto &[id, done] : thumbnailed) {
        chained += done ? 1 : 0;
        if (pattern.isEmpty() || pattern.back() != (done ? QLatin1Char('C') : QLatin1Char('-')))
            pattern += done ? QLatin1Char('C') : QLatin1Char('-');
    }
    EXPECT_TRUE(pattern == QStringLiteral("C-") || pattern == QStringLiteral("-")) << pattern.toStdString();
    EXPECT_LE(chained, walkedAtSwitch);
}

// How many times the test's chain has returned; static, so that a chain that ends
// after the test's scan has gone still has it.
std::atomic<int> g_chainsEnded{0};

void CountingChain(const QString &fileName, TQORBFile &file, TScanningParams &params)
{
    RunFileInfoChain(fileName, file, params);
    ++g_chainsEnded;
}

// stuck.zip stands for an archive on a dead network mount: its opening blocks while
// the test holds a lease on it. Once every name has been walked the scan waits for
// it; stopped, it still waits (a stop does not end a blocked open); with the reads
// abandoned it returns, the archive's row kept as not yet read and its thread left
// behind. Released, that chain ends by itself and changes nothing.
TEST(ExtractorPool, AChainBlockedForGoodIsLeftBehindOnItsThread)
{
    const QString tree = TestSupport::NewFolder(QStringLiteral("pool-blocked"));
    WriteFile(tree + QStringLiteral("/a.txt"), "first");
    WriteFile(tree + QStringLiteral("/b.txt"), "second");
    LeasedFile stuck(tree + QStringLiteral("/stuck.zip"), QByteArray(5000, 'z'));
    auto database = NewCatalogue(QStringLiteral("pool-blocked"));

    ScanSettings settings;
    settings.FolderPath = tree;
    settings.Caption = QStringLiteral("Dead mount");
    settings.ExtractorThreads = 2;
    VolumeScan scan(*database, 0, CountingChain);
    RunControl control;
    std::atomic<bool> returned{false};
    bool stopIgnored = false;
    std::thread user([&] {
        while (control.Read().Counter < 5) // the dots and the three files
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        control.RequestStop();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stopIgnored = !returned;
        control.AbandonReads();
    });
    const int endedBefore = g_chainsEnded;
    EXPECT_FALSE(scan.Run(settings, control));
    returned = true;
    user.join();
    EXPECT_TRUE(stopIgnored);
    const int endedAtReturn = g_chainsEnded - endedBefore;
    EXPECT_LE(endedAtReturn, 2);

    const QStringList left = DumpRows(*database);
    const auto stored = Catalogued(*database, scan.RootID());
    ASSERT_EQ(stored.count(QStringLiteral("stuck.zip")), 1u);
    EXPECT_EQ(stored.at(QStringLiteral("stuck.zip")).FileSize, ScanEntryWriter::kNotYetRead);

    stuck.Release();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (g_chainsEnded - endedBefore == endedAtReturn && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(g_chainsEnded - endedBefore, endedAtReturn + 1) << "the blocked chain never ended";
    EXPECT_EQ(DumpRows(*database), left); // it wrote nothing
}

} // namespace

// Prints entries per second of: a plain walk of a generated tree of 100 000 files,
// a quick scan of it into a new catalogue, the raw entry protocol (CreateEntry,
// WriteEntry, WriteNotes, WriteAttach) and one prepared INSERT of every column.
// Then a full scan (every extractor on, as the wizard starts) of a generated folder
// of photos, songs and archives with the extractors on one reader thread and on the
// pool of one thread per core, each in a child process of its own so that its peak
// memory (maxrss) is its own, three times each in turn (the fastest counts), with the
// ratio of the two rates.
// The trees and the catalogues live in the build folder (or the folder given as the
// first argument); the trees are made once and kept. --full-only runs the full scans
// alone.

#include "catalogue/QORBDatabase.h"
#include "scanning/chain/ExtractorPool.h"
#include "scanning/chain/FileInfoChain.h"
#include "scanning/info/DriveKind.h"
#include "scanning/engine/FolderListing.h"
#include "scanning/engine/ScanEntryWriter.h"
#include "scanning/engine/VolumeScan.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

using namespace quorbis;

namespace {

constexpr int kTopFolders = 10;
constexpr int kSubfolders = 10;
constexpr int kFilesPerFolder = 1000;
constexpr int kFiles = kTopFolders * kSubfolders * kFilesPerFolder;

void MakeTree(const QString &root)
{
    const QString done = root + QStringLiteral("/.complete");
    if (QFile::exists(done))
        return;
    std::printf("making the tree of %d files in %s ...\n", kFiles, qPrintable(root));
    for (int top = 0; top < kTopFolders; ++top)
        for (int sub = 0; sub < kSubfolders; ++sub) {
            const QString folder = root + QStringLiteral("/top%1/sub%2").arg(top).arg(sub);
            QDir().mkpath(folder);
            for (int i = 0; i < kFilesPerFolder; ++i) {
                QFile file(folder + QStringLiteral("/file%1.dat").arg(i));
                if (file.open(QIODevice::WriteOnly))
                    file.write(QByteArray(i % 97, 'x'));
            }
        }
    QFile(done).open(QIODevice::WriteOnly);
}

// Lists and asks the status of every name, as the scan does, without writing.
int Walk(const FolderListing &parent, const QByteArray &name)
{
    FolderListing listing(parent, name);
    int count = 0;
    QByteArray item;
    DiskEntry entry;
    while (listing.Next(item)) {
        if (item == "." || item == ".." || !listing.Stat(item, entry))
            continue;
        ++count;
        if (entry.Kind == DiskEntry::EntryKind::Folder)
            count += Walk(listing, item);
    }
    return count;
}

std::unique_ptr<TQORBDatabase> NewCatalogue(const QString &file)
{
    if (!TQORBDatabase::CreateDatabase(file))
        std::fprintf(stderr, "cannot create %s\n", qPrintable(file));
    auto database = std::make_unique<TQORBDatabase>();
    database->Open(file);
    return database;
}

double Rate(int entries, qint64 ms)
{
    return entries * 1000.0 / static_cast<double>(std::max<qint64>(ms, 1));
}

void Report(const char *what, int entries, qint64 ms)
{
    std::printf("%-34s %7d entries %8.2f s %9.0f entries/s\n", what, entries, ms / 1000.0,
                Rate(entries, ms));
}

// A record as a quick scan writes one.
void FillRecord(TQORBFile &file, std::int32_t parentId, int i)
{
    file.ParentID = parentId;
    file.Attributes = 0x80;
    file.Created = file.Modified = file.Accessed = 45000.5 + i / 86400.0;
    file.FileSize = i % 97;
    file.Name = QStringLiteral("file%1.dat").arg(i);
}

qint64 TimeProtocol(const QString &file)
{
    auto database = NewCatalogue(file);
    QElapsedTimer timer;
    timer.start();
    const std::int32_t root = database->CreateEntry(0);
    for (int i = 0; i < kFiles; ++i) {
        FilePtr record = TQORBFile::Acquire(database->CreateEntry(root));
        FillRecord(*record, root, i);
        database->WriteEntry(*record);
        database->WriteNotes(*record);
        database->WriteAttach(*record);
    }
    database->Commit();
    return timer.elapsed();
}

qint64 TimeInsert(const QString &file)
{
    auto database = NewCatalogue(file);
    QElapsedTimer timer;
    timer.start();
    const std::int32_t root = database->CreateEntry(0);
    ScanEntryWriter writer(*database, ScanEntryWriter::WriteMode::Direct);
    for (int i = 0; i < kFiles; ++i) {
        FilePtr record = TQORBFile::Acquire();
        FillRecord(*record, root, i);
        writer.InsertEntry(*record);
    }
    database->Commit();
    return timer.elapsed();
}

// The full-scan folder: photos (12 pictures, 20 copies each), songs (3 of 30 s, 8
// copies each) and archives (6 ZIPs of 100 members and a TAR of them): a folder whose
// scan is spent in the extractors, as a full scan of a disk of media is.
constexpr int kPictures = 12;
constexpr int kPictureCopies = 20;
constexpr int kSongs = 3;
constexpr int kSongCopies = 8;
constexpr int kZips = 6;
constexpr int kZipMembers = 100;

bool Tool(const QString &program, const QStringList &arguments)
{
    if (QProcess::execute(program, arguments) == 0)
        return true;
    std::fprintf(stderr, "%s failed\n", qPrintable(program));
    return false;
}

bool MakeMediaFolder(const QString &root)
{
    const QString done = root + QStringLiteral("/../media.complete");
    if (QFile::exists(done))
        return true;
    std::printf("making the folder of photos, songs and archives in %s ...\n", qPrintable(root));
    const QString members = root + QStringLiteral("/../media-members");
    for (const QString &folder : {root + QStringLiteral("/photos"), root + QStringLiteral("/music"),
                                  root + QStringLiteral("/archives"), members})
        QDir().mkpath(folder);
    for (int picture = 0; picture < kPictures; ++picture) {
        const QString first = root + QStringLiteral("/photos/p%1-0.jpg").arg(picture);
        if (!Tool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("1600x1200"),
                                              QStringLiteral("plasma:fractal"), QStringLiteral("-quality"),
                                              QStringLiteral("90"), first}))
            return false;
        for (int copy = 1; copy < kPictureCopies; ++copy)
            QFile::copy(first, root + QStringLiteral("/photos/p%1-%2.jpg").arg(picture).arg(copy));
    }
    for (int song = 0; song < kSongs; ++song) {
        const QString wave = members + QStringLiteral("/song%1.wav").arg(song);
        const QString first = root + QStringLiteral("/music/s%1-0.mp3").arg(song);
        if (!Tool(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                          QStringLiteral("-c"), QStringLiteral("2"), wave, QStringLiteral("synth"),
                                          QStringLiteral("30"), QStringLiteral("pluck"), QString::number(220 * (song + 1))})
            || !Tool(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("--tt"),
                                              QStringLiteral("Song %1").arg(song), wave, first}))
            return false;
        QFile::remove(wave);
        for (int copy = 1; copy < kSongCopies; ++copy)
            QFile::copy(first, root + QStringLiteral("/music/s%1-%2.mp3").arg(song).arg(copy));
    }
    QStringList files;
    for (int i = 0; i < kZipMembers; ++i) {
        const QString file = members + QStringLiteral("/note%1.txt").arg(i);
        QFile note(file);
        if (note.open(QIODevice::WriteOnly))
            note.write(QByteArray(100 + i, 'n'));
        files << file;
    }
    for (int zip = 0; zip < kZips; ++zip)
        if (!Tool(QStringLiteral("zip"), QStringList{QStringLiteral("-qj"), root + QStringLiteral("/archives/pack%1.zip").arg(zip)} + files))
            return false;
    if (!Tool(QStringLiteral("tar"), {QStringLiteral("-cf"), root + QStringLiteral("/archives/notes.tar"),
                                      QStringLiteral("-C"), members, QStringLiteral(".")}))
        return false;
    QFile(done).open(QIODevice::WriteOnly);
    return true;
}

// Processor time of the calling thread.
std::int64_t ThreadCpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

// The child's side: one full scan of folder into a new catalogue with the extractors
// on threads threads (0: one per core); writes "entries milliseconds walk-thread-
// processor-milliseconds" to result.
int FullScanChild(const QString &folder, const QString &catalogue, int threads, const QString &result)
{
    QFile::remove(catalogue);
    auto database = NewCatalogue(catalogue);
    ScanSettings settings;
    settings.FolderPath = folder;
    settings.Caption = QStringLiteral("media");
    settings.ExtractorThreads = threads;
    VolumeScan scan(*database, 0, RunFileInfoChain);
    RunControl control;
    QElapsedTimer timer;
    timer.start();
    const std::int64_t walkStart = ThreadCpuMs();
    scan.Run(settings, control);
    const qint64 ms = timer.elapsed();
    const std::int64_t walkMs = ThreadCpuMs() - walkStart;
    QFile out(result);
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    out.write(QByteArray::number(control.Read().Counter) + ' ' + QByteArray::number(ms) + ' '
              + QByteArray::number(walkMs));
    return 0;
}

struct FullScan {
    std::int64_t entries = 0;
    qint64 ms = 0;
    long peakKb = 0;
    double cpuSeconds = 0; // the child's, every thread's, start-up included
    qint64 walkCpuMs = 0;  // the walk's (the catalogue's) thread during the scan
};

// Runs FullScanChild in a child process and takes its peak memory from wait4.
FullScan RunFullScan(const QString &folder, const QString &work, int threads)
{
    const QByteArray self = QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
    const QString result = work + QStringLiteral("/full-scan.result");
    QFile::remove(result);
    const QByteArray arguments[] = {self, "--full-scan-child", QFile::encodeName(folder),
                                    QFile::encodeName(work + QStringLiteral("/full.qrb")), QByteArray::number(threads),
                                    QFile::encodeName(result)};
    std::vector<char *> argv;
    for (const QByteArray &argument : arguments)
        argv.push_back(const_cast<char *>(argument.constData()));
    argv.push_back(nullptr);
    FullScan scan;
    pid_t child = 0;
    if (::posix_spawn(&child, self.constData(), nullptr, nullptr, argv.data(), environ) != 0)
        return scan;
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return scan;
    scan.peakKb = usage.ru_maxrss;
    scan.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                      + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    QFile in(result);
    if (in.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> fields = in.readAll().split(' ');
        if (fields.size() == 3) {
            scan.entries = fields[0].toLongLong();
            scan.ms = fields[1].toLongLong();
            scan.walkCpuMs = fields[2].toLongLong();
        }
    }
    return scan;
}

// Reads every file once, so that both scans find the folder in the page cache.
void WarmUp(const QString &folder)
{
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            while (!file.read(1 << 20).isEmpty()) {
            }
    }
}

void ReportFullScan(const char *what, const FullScan &scan)
{
    std::printf("%-34s %7lld entries %8.2f s %9.0f entries/s  peak %6.1f MB  processor %5.2f s (walk's thread %.2f s)\n",
                what, static_cast<long long>(scan.entries), scan.ms / 1000.0,
                Rate(static_cast<int>(scan.entries), scan.ms), scan.peakKb / 1024.0, scan.cpuSeconds,
                scan.walkCpuMs / 1000.0);
}

void BenchFullScans(const QString &work)
{
    const QString folder = work + QStringLiteral("/media");
    if (!MakeMediaFolder(folder))
        return;
    WarmUp(folder);
    const int threads = ExtractorPool::ThreadsPerCore();
    // Three of each in turn; the fastest of each counts (a busy machine slows some),
    // the highest peak memory.
    FullScan one;
    FullScan pool;
    const auto keep = [](FullScan &best, const FullScan &run) {
        if (best.ms == 0 || (run.ms > 0 && run.ms < best.ms)) {
            const long peak = std::max(best.peakKb, run.peakKb);
            best = run;
            best.peakKb = peak;
        } else {
            best.peakKb = std::max(best.peakKb, run.peakKb);
        }
    };
    for (int pass = 0; pass < 3; ++pass) {
        keep(one, RunFullScan(folder, work, 1));
        keep(pool, RunFullScan(folder, work, 0));
    }
    ReportFullScan("full scan, one reader thread", one);
    const QByteArray poolTitle = QStringLiteral("full scan, pool of %1").arg(threads).toUtf8();
    ReportFullScan(poolTitle.constData(), pool);
    std::printf("the folder's drive (%s) is read %s\n", qPrintable(DiskOfPath(folder)),
                ReadsOneAtATime(folder) ? "one file at a time (optical or rotational)" : "side by side");
    if (one.ms > 0 && pool.ms > 0 && one.entries == pool.entries)
        std::printf("pool / one thread rate: %.2f (goal 1.6 or better on 2 cores)\n",
                    static_cast<double>(one.ms) / static_cast<double>(pool.ms));
    else
        std::printf("the full scans did not run alike (%lld and %lld entries)\n", static_cast<long long>(one.entries),
                    static_cast<long long>(pool.entries));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 6 && QByteArray(argv[1]) == "--full-scan-child")
        return FullScanChild(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]), std::atoi(argv[4]),
                             QFile::decodeName(argv[5]));
    const bool fullOnly = argc > 1 && QByteArray(argv[argc - 1]) == "--full-only";
    const int given = fullOnly ? argc - 1 : argc;
    const QString work = given > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(QRB_BENCH_DIR);
    if (qEnvironmentVariableIsEmpty("QUORBIS_HOME"))
        qputenv("QUORBIS_HOME", QFile::encodeName(work));
    if (fullOnly) {
        BenchFullScans(work);
        return 0;
    }
    const QString tree = work + QStringLiteral("/tree");
    MakeTree(tree);
    const int entries = kFiles + kTopFolders + kTopFolders * kSubfolders;

    QElapsedTimer timer;
    timer.start();
    const FolderListing root(QFile::encodeName(work));
    const int walked = Walk(root, "tree") - 1; // less the marker file
    const qint64 walkMs = timer.elapsed();

    auto database = NewCatalogue(work + QStringLiteral("/quick.qrb"));
    ScanSettings settings;
    settings.FolderPath = tree;
    settings.Caption = QStringLiteral("bench");
    settings.QuickMode = true;
    settings.ExcludeField = QStringLiteral(".complete");
    VolumeScan scan(*database, 0, nullptr);
    timer.start();
    scan.Run(settings);
    const qint64 scanMs = timer.elapsed();
    database.reset();

    const qint64 protocolMs = TimeProtocol(work + QStringLiteral("/protocol.qrb"));
    const qint64 insertMs = TimeInsert(work + QStringLiteral("/insert.qrb"));

    Report("plain walk (list + status)", walked, walkMs);
    Report("quick scan into a new catalogue", entries, scanMs);
    Report("entry protocol (4 statements)", kFiles, protocolMs);
    Report("one prepared INSERT", kFiles, insertMs);
    std::printf("quick scan / INSERT rate: %.2f (target 0.70 or better)\n",
                Rate(entries, scanMs) / Rate(kFiles, insertMs));
    BenchFullScans(work);
    return 0;
}

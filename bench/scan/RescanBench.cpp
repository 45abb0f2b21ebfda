// Prints how much faster a rescan of an unchanged folder is than its first quick
// scan: 100 000 files in 100 folders, scanned quick into a new catalogue, then
// rescanned as they are, then rescanned once more after 1 000 of them changed. The
// tree and the catalogue live in the build folder (or the folder given as the
// first argument); the tree is made once and kept.

#include "catalogue/QORBDatabase.h"
#include "scanning/engine/Rescan.h"
#include "scanning/engine/VolumeScan.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

using namespace quorbis;

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 1000;
constexpr int kFiles = kFolders * kFilesPerFolder;
constexpr int kChangedEvery = 100; // one file in a hundred changes before the last pass

QString FilePath(const QString &root, int folder, int i)
{
    return root + QStringLiteral("/dir%1/file%2.dat").arg(folder).arg(i);
}

void MakeTree(const QString &root)
{
    const QString done = root + QStringLiteral("/../rescan-tree.complete");
    if (QFile::exists(done))
        return;
    std::printf("making the tree of %d files in %s ...\n", kFiles, qPrintable(root));
    for (int folder = 0; folder < kFolders; ++folder) {
        QDir().mkpath(root + QStringLiteral("/dir%1").arg(folder));
        for (int i = 0; i < kFilesPerFolder; ++i) {
            QFile file(FilePath(root, folder, i));
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray(i % 97, 'x'));
        }
    }
    QFile(done).open(QIODevice::WriteOnly);
}

// Gives every hundredth file a new modification time, as an edit would.
void TouchSome(const QString &root)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr), 0}};
    for (int folder = 0; folder < kFolders; ++folder)
        for (int i = 0; i < kFilesPerFolder; i += kChangedEvery)
            ::utimensat(AT_FDCWD, QFile::encodeName(FilePath(root, folder, i)).constData(), times, 0);
}

qint64 TimeRescan(TQORBDatabase &database, std::int32_t rootId, RescanSummary &summary)
{
    QElapsedTimer timer;
    timer.start();
    Rescan rescan(database, rootId, nullptr);
    rescan.Run(QString(), ScanSettings{});
    summary = rescan.Summary();
    return timer.elapsed();
}

void Report(const char *what, qint64 ms, const RescanSummary &summary)
{
    std::printf("%-40s %8.2f s   added %lld, changed %lld, removed %lld, unchanged %lld\n", what, ms / 1000.0,
                static_cast<long long>(summary.Added), static_cast<long long>(summary.Changed),
                static_cast<long long>(summary.Removed), static_cast<long long>(summary.Unchanged));
}

} // namespace

int main(int argc, char **argv)
{
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(QRB_BENCH_DIR);
    if (qEnvironmentVariableIsEmpty("QUORBIS_HOME"))
        qputenv("QUORBIS_HOME", QFile::encodeName(work));
    const QString tree = work + QStringLiteral("/rescan-tree");
    MakeTree(tree);

    const QString file = work + QStringLiteral("/rescan.qrb");
    if (!TQORBDatabase::CreateDatabase(file)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(file));
        return 1;
    }
    TQORBDatabase database;
    database.Open(file);
    ScanSettings settings;
    settings.FolderPath = tree;
    settings.Caption = QStringLiteral("bench");
    settings.QuickMode = true;
    VolumeScan scan(database, 0, nullptr);
    QElapsedTimer timer;
    timer.start();
    scan.Run(settings);
    const qint64 scanMs = timer.elapsed();

    // The best of three: the walk is bound by the file system's caches and a shared
    // machine's load, and the first pass warms them as the scan did.
    RescanSummary same;
    qint64 sameMs = TimeRescan(database, scan.RootID(), same);
    for (int pass = 1; pass < 3; ++pass)
        sameMs = std::min(sameMs, TimeRescan(database, scan.RootID(), same));
    TouchSome(tree);
    RescanSummary touched;
    const qint64 touchedMs = TimeRescan(database, scan.RootID(), touched);

    std::printf("%-40s %8.2f s   %d files\n", "first quick scan", scanMs / 1000.0, kFiles);
    Report("rescan, nothing changed (best of 3)", sameMs, same);
    Report("rescan, 1 file in 100 changed", touchedMs, touched);
    std::printf("unchanged rescan is %.1fx faster than the quick scan (target 5x or better)\n",
                static_cast<double>(scanMs) / static_cast<double>(std::max<qint64>(sameMs, 1)));
    return 0;
}

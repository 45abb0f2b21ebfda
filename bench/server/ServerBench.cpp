// Prints, beside each other, a catalogue on a private server over loopback and the
// same catalogue in a local file: opening a folder of 10 000 entries (open, read the
// children, their folder totals) and a quick scan of 20 000 files (each the best of
// three), with the server's scan rate as a share of the local one. Goals: the folder
// under 0.5 s, the scan at least half the local rate. The trees live in the build
// folder (or the folder given as the first argument) and are made once.

#include "catalogue/CatalogueAddress.h"
#include "catalogue/EngineLockFolder.h"
#include "catalogue/QORBDatabase.h"
#include "catalogue/ServerLogins.h"
#include "scanning/engine/VolumeScan.h"
#include "support/PrivateEngineServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>

using namespace quorbis;

namespace {

constexpr int kFlatFiles = 10000;
constexpr int kScanFolders = 20;
constexpr int kScanFilesPerFolder = 1000;
constexpr int kRounds = 3;

void MakeFiles(const QString &folder, int count)
{
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QFile file(folder + QStringLiteral("/file%1.dat").arg(i));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(i % 97, 'x'));
    }
}

void MakeTrees(const QString &work)
{
    const QString done = work + QStringLiteral("/server-trees.complete");
    if (QFile::exists(done))
        return;
    std::printf("making the trees in %s ...\n", qPrintable(work));
    MakeFiles(work + QStringLiteral("/flat"), kFlatFiles);
    for (int folder = 0; folder < kScanFolders; ++folder)
        MakeFiles(work + QStringLiteral("/tree/dir%1").arg(folder), kScanFilesPerFolder);
    QFile(done).open(QIODevice::WriteOnly);
}

// A quick scan of folder into catalogue; its volume ID and the time it took.
std::int32_t Scan(const QString &catalogue, const QString &folder, qint64 &ms)
{
    TQORBDatabase database;
    if (!database.Open(catalogue))
        return -1;
    ScanSettings settings;
    settings.FolderPath = folder;
    settings.Caption = QStringLiteral("bench");
    settings.QuickMode = true;
    VolumeScan scan(database, 0, nullptr);
    QElapsedTimer timer;
    timer.start();
    scan.Run(settings);
    database.Commit();
    ms = timer.elapsed();
    return scan.RootID();
}

// Best of three: opening the catalogue, reading the folder's children and the
// totals the Files panel shows for them.
qint64 OpenFolder(const QString &catalogue, std::int32_t folderId, int &count)
{
    qint64 best = -1;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        TQORBDatabase database;
        if (!database.Open(catalogue, TQORBDatabase::Access::ReadOnly))
            return -1;
        TQORBFileList children;
        count = database.ReadChildren(folderId, children);
        children.Sort();
        for (const FilePtr &file : children)
            database.FolderTotalOf(file->ID);
        const qint64 ms = timer.elapsed();
        best = best < 0 ? ms : std::min(best, ms);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(QRB_BENCH_DIR);
    if (qEnvironmentVariableIsEmpty("QUORBIS_HOME"))
        qputenv("QUORBIS_HOME", QFile::encodeName(work));
    PrepareEngineEnvironment();
    MakeTrees(work);

    PrivateEngineServer server;
    const QString started = server.Start();
    if (!started.isEmpty()) {
        std::fprintf(stderr, "the private server did not start: %s\n", qPrintable(started));
        return 1;
    }
    ServerLogins::SetDefault({QLatin1String(PrivateEngineServer::kUser), QLatin1String(PrivateEngineServer::kPassword)});
    const QString local = work + QStringLiteral("/server-bench-local.qrb");
    const QString remote = server.Address(server.DataFolder() + QStringLiteral("/server-bench.qrb"));
    if (!TQORBDatabase::CreateDatabase(local) || !TQORBDatabase::CreateDatabase(remote)) {
        std::fprintf(stderr, "cannot create the catalogues\n");
        return 1;
    }

    qint64 flatLocalMs = 0;
    qint64 flatRemoteMs = 0;
    const std::int32_t flatLocal = Scan(local, work + QStringLiteral("/flat"), flatLocalMs);
    const std::int32_t flatRemote = Scan(remote, work + QStringLiteral("/flat"), flatRemoteMs);
    // Best of three, taken in turns: a shared machine's load comes and goes.
    qint64 treeLocalMs = -1;
    qint64 treeRemoteMs = -1;
    for (int round = 0; round < kRounds; ++round) {
        qint64 ms = 0;
        Scan(local, work + QStringLiteral("/tree"), ms);
        treeLocalMs = treeLocalMs < 0 ? ms : std::min(treeLocalMs, ms);
        Scan(remote, work + QStringLiteral("/tree"), ms);
        treeRemoteMs = treeRemoteMs < 0 ? ms : std::min(treeRemoteMs, ms);
    }

    int localCount = 0;
    int remoteCount = 0;
    const qint64 openLocal = OpenFolder(local, flatLocal, localCount);
    const qint64 openRemote = OpenFolder(remote, flatRemote, remoteCount);

    const int scanned = kScanFolders * kScanFilesPerFolder;
    const auto rate = [scanned](qint64 ms) { return scanned / (std::max<qint64>(ms, 1) / 1000.0); };
    std::printf("%-44s %8s %8s\n", "", "local", "server");
    std::printf("%-44s %7.3fs %7.3fs   (%d / %d entries; goal: server under 0.5 s)\n",
                "open a folder of 10 000 entries (best of 3)", openLocal / 1000.0, openRemote / 1000.0, localCount,
                remoteCount);
    std::printf("%-44s %7.0f/s %7.0f/s\n", "quick scan of 20 000 files (best of 3)", rate(treeLocalMs), rate(treeRemoteMs));
    std::printf("server scan rate is %.2f of the local one (goal: 0.5 or more)\n",
                rate(treeRemoteMs) / rate(treeLocalMs));
    QFile::remove(local);
    return 0;
}

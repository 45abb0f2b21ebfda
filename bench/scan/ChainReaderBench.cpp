// Prints what running the extractor chain on the job's reader thread costs: a scan
// of one folder with the chain run in place, as the walk did before it had a reader
// thread, and on the reader thread, each three times in turn (the best of each
// counts: the first pass also fills the page cache), with the difference per file.
// Twice: with every extractor on (a default scan), and with a chain that does
// nothing, which leaves the hand-over between the threads alone. The folder is the
// first argument, else a generated tree of 20 000 small files and 20 ZIPs of 500
// members in the build folder (kept).

#include "catalogue/QORBDatabase.h"
#include "scanning/chain/FileInfoChain.h"
#include "scanning/engine/FolderScanner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

using namespace quorbis;

namespace {

constexpr int kFolders = 20;
constexpr int kFilesPerFolder = 1000;
constexpr int kZipMembers = 500;

void MakeTree(const QString &root)
{
    const QString done = root + QStringLiteral("/../chain-tree.complete");
    if (QFile::exists(done))
        return;
    std::printf("making the tree in %s ...\n", qPrintable(root));
    for (int folder = 0; folder < kFolders; ++folder) {
        const QString path = root + QStringLiteral("/f%1").arg(folder);
        QDir().mkpath(path);
        for (int i = 0; i < kFilesPerFolder; ++i) {
            QFile file(path + QStringLiteral("/file%1.txt").arg(i));
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray(i % 200, 't'));
        }
        // The archive of the folder's first 500 files.
        QStringList arguments{QStringLiteral("-qj"), path + QStringLiteral("/pack.zip")};
        for (int i = 0; i < kZipMembers; ++i)
            arguments << path + QStringLiteral("/file%1.txt").arg(i);
        QProcess::execute(QStringLiteral("zip"), arguments);
    }
    QFile(done).open(QIODevice::WriteOnly);
}

struct Pass {
    qint64 ms = 0;
    qint64 cpuMs = 0; // the process's processor time, every thread's
    std::int64_t names = 0;
};

qint64 CpuMs()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return static_cast<qint64>(t.tv_sec) * 1000 + t.tv_usec / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void NoChain(const QString &, TQORBFile &, TScanningParams &) {}

Pass Scan(const QString &folder, const QString &catalogue, ExtractorFunction chain, ChainReader::Place place)
{
    QFile::remove(catalogue);
    if (!TQORBDatabase::CreateDatabase(catalogue))
        std::fprintf(stderr, "cannot create %s\n", qPrintable(catalogue));
    TQORBDatabase database;
    database.Open(catalogue);
    TScanningParams params;
    params.Database = &database;
    params.RootPath = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    params.RootID = database.CreateEntry(0);
    QElapsedTimer timer;
    timer.start();
    const qint64 cpuStart = CpuMs();
    FolderScanner(params, chain, ScanEntryWriter::WriteMode::Direct, place).ScanFolder(params.RootID, {});
    database.Commit();
    return {timer.elapsed(), CpuMs() - cpuStart, params.FilesScanned()};
}

} // namespace

int main(int argc, char **argv)
{
    const QString work = QStringLiteral(QRB_BENCH_DIR);
    if (qEnvironmentVariableIsEmpty("QUORBIS_HOME"))
        qputenv("QUORBIS_HOME", QFile::encodeName(work));
    QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (folder.isEmpty()) {
        folder = work + QStringLiteral("/chain-tree");
        MakeTree(folder);
    }
    const QString catalogue = work + QStringLiteral("/chain.qrb");
    const ChainReader::Place places[2] = {ChainReader::Place::CallerThread, ChainReader::Place::ReaderThread};
    const struct {
        const char *title;
        ExtractorFunction chain;
    } chains[] = {{"every extractor", RunFileInfoChain}, {"a chain that does nothing", NoChain}};
    for (const auto &[title, chain] : chains) {
        qint64 best[2] = {-1, -1};
        qint64 bestCpu[2] = {-1, -1};
        std::int64_t names = 0;
        for (int round = 0; round < 3; ++round)
            for (int i = 0; i < 2; ++i) {
                const Pass pass = Scan(folder, catalogue, chain, places[i]);
                best[i] = best[i] < 0 ? pass.ms : std::min(best[i], pass.ms);
                bestCpu[i] = bestCpu[i] < 0 ? pass.cpuMs : std::min(bestCpu[i], pass.cpuMs);
                names = pass.names;
            }
        std::printf("scan of %s with %s: %lld names\n", qPrintable(folder), title, static_cast<long long>(names));
        std::printf("  %-28s %8.2f s (processor %.2f s)\n", "chain in place", best[0] / 1000.0, bestCpu[0] / 1000.0);
        std::printf("  %-28s %8.2f s (processor %.2f s)\n", "chain on the reader thread", best[1] / 1000.0,
                    bestCpu[1] / 1000.0);
        std::printf("  difference: %+.1f %% (%+.1f us a name)\n",
                    (best[1] - best[0]) * 100.0 / std::max<qint64>(best[0], 1),
                    (best[1] - best[0]) * 1000.0 / static_cast<double>(std::max<std::int64_t>(names, 1)));
    }
    return 0;
}

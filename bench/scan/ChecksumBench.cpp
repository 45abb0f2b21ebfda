// Prints the cost of checksums: MB/s of a scan that computes each file's SHA-256
// (every other extractor off) next to sha256sum over the same files, and the time
// of a quick scan, a default scan and a default scan with checksums of one tree
// (64 files of 4 MB and 2 000 small ones). Every pass runs with the files in the page
// cache (sha256sum runs first to fill it), so the numbers are the hashing's own cost;
// on a cold disk both sides wait for the disk alike. The tree lives in the build
// folder (or the folder given as the first argument) and is kept.

#include "catalogue/QORBDatabase.h"
#include "scanning/chain/FileInfoChain.h"
#include "scanning/engine/VolumeScan.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <cstdio>

using namespace quorbis;

namespace {

constexpr int kBigFiles = 64;
constexpr qint64 kBigSize = 4 << 20;
constexpr int kSmallFiles = 2000;

qint64 MakeTree(const QString &root)
{
    const qint64 total = kBigFiles * kBigSize + qint64{kSmallFiles} * 1500;
    const QString done = root + QStringLiteral("/../sums-tree.complete");
    if (QFile::exists(done))
        return total;
    std::printf("making the tree of %d files in %s ...\n", kBigFiles + kSmallFiles, qPrintable(root));
    QDir().mkpath(root + QStringLiteral("/small"));
    QRandomGenerator random(22);
    QByteArray bytes(kBigSize, Qt::Uninitialized);
    for (int i = 0; i < kBigFiles; ++i) {
        random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        QFile file(root + QStringLiteral("/big%1.bin").arg(i));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
    for (int i = 0; i < kSmallFiles; ++i) {
        QFile file(root + QStringLiteral("/small/file%1.dat").arg(i));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes.left(1500));
    }
    QFile(done).open(QIODevice::WriteOnly);
    return total;
}

qint64 TimeSha256sum(const QString &root)
{
    QElapsedTimer timer;
    timer.start();
    QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"),
                                             QStringLiteral("find \"$0\" -type f -print0 | xargs -0 sha256sum > /dev/null"),
                                             root});
    return timer.elapsed();
}

qint64 TimeScan(const QString &work, const QString &root, const char *name, bool quick, bool extractors,
                bool checksums)
{
    const QString file = work + QLatin1Char('/') + QLatin1String(name);
    if (!TQORBDatabase::CreateDatabase(file))
        std::fprintf(stderr, "cannot create %s\n", qPrintable(file));
    TQORBDatabase database;
    database.Open(file);
    ScanSettings settings;
    settings.FolderPath = root;
    settings.Caption = QStringLiteral("bench");
    settings.QuickMode = quick;
    settings.ComputeChecksums = checksums;
    for (bool *on : {&settings.ScanArchives, &settings.ScanAudio, &settings.ScanImages, &settings.ScanHypertext,
                     &settings.ScanExecutives, &settings.ScanAdobePDF, &settings.ScanDocuments,
                     &settings.ScanAudiodisk, &settings.CacheImages, &settings.CacheText})
        *on = extractors;
    VolumeScan scan(database, 0, RunFileInfoChain);
    QElapsedTimer timer;
    timer.start();
    scan.Run(settings);
    return timer.elapsed();
}

double MBps(qint64 bytes, qint64 ms)
{
    return bytes / 1048576.0 * 1000.0 / static_cast<double>(std::max<qint64>(ms, 1));
}

} // namespace

int main(int argc, char **argv)
{
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(QRB_BENCH_DIR);
    if (qEnvironmentVariableIsEmpty("QUORBIS_HOME"))
        qputenv("QUORBIS_HOME", QFile::encodeName(work));
    const QString root = work + QStringLiteral("/sums-tree");
    const qint64 bytes = MakeTree(root);

    TimeSha256sum(root); // fills the page cache
    const qint64 sumMs = TimeSha256sum(root);
    const qint64 checksumMs = TimeScan(work, root, "sums-only.qrb", false, false, true);
    const qint64 quickMs = TimeScan(work, root, "sums-quick.qrb", true, false, false);
    const qint64 defaultMs = TimeScan(work, root, "sums-default.qrb", false, true, false);
    const qint64 bothMs = TimeScan(work, root, "sums-default-checksums.qrb", false, true, true);

    std::printf("%-36s %8.2f s %8.0f MB/s\n", "sha256sum", sumMs / 1000.0, MBps(bytes, sumMs));
    std::printf("%-36s %8.2f s %8.0f MB/s (%.2f of sha256sum)\n", "scan with checksums only",
                checksumMs / 1000.0, MBps(bytes, checksumMs), static_cast<double>(sumMs) / std::max<qint64>(checksumMs, 1));
    std::printf("%-36s %8.2f s\n", "quick scan", quickMs / 1000.0);
    std::printf("%-36s %8.2f s\n", "default scan", defaultMs / 1000.0);
    std::printf("%-36s %8.2f s (+%.2f s over the default scan)\n", "default scan with checksums", bothMs / 1000.0,
                (bothMs - defaultMs) / 1000.0);
    std::printf("checksums cost over a quick scan: +%.2f s for %.0f MB\n", (checksumMs - quickMs) / 1000.0,
                bytes / 1048576.0);
    return 0;
}

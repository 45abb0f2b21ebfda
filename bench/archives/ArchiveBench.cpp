// Prints the time to list a stored ZIP of 10 000 members and one of 100 000 into
// the member tree and to walk that tree depth first, as qrb info prints it, with
// the ratio of the two. The members sit in folders of 100 below folders of 1000.
// The archives are written to the build folder (or the folder given as the first
// argument) and kept.

#include "scanning/ScanningParams.h"
#include "scanning/archives/ArchiveInfo.h"
#include "scanning/archives/ArchiveTree.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

using namespace quorbis;

namespace {

constexpr int kSmall = 10'000;
constexpr int kLarge = 100'000;

QByteArray Le(std::uint64_t value, int width)
{
    QByteArray bytes;
    for (int i = 0; i < width; ++i)
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    return bytes;
}

// A stored, empty member per name; with the Zip64 end records, since the plain
// end record cannot count more than 65 535 members.
QByteArray ZipOf(int members)
{
    QByteArray local;
    QByteArray central;
    constexpr std::uint32_t kDosDate = (2020 - 1980) << 25 | 1 << 21 | 1 << 16;
    for (int i = 0; i < members; ++i) {
        const QByteArray name = QStringLiteral("d%1/s%2/file%3.txt").arg(i / 1000).arg(i / 100 % 10).arg(i).toLatin1();
        const QByteArray common = Le(0, 2) + Le(0, 2) + Le(kDosDate, 4) + Le(0, 4) + Le(0, 4) + Le(0, 4) +
                                  Le(static_cast<std::uint64_t>(name.size()), 2) + Le(0, 2);
        central += QByteArray("PK\x01\x02", 4) + Le(20, 2) + Le(20, 2) + common + Le(0, 2) + Le(0, 2) + Le(0, 2) +
                   Le(0x20, 4) + Le(static_cast<std::uint64_t>(local.size()), 4) + name;
        local += QByteArray("PK\x03\x04", 4) + Le(20, 2) + common + name;
    }
    const auto count = static_cast<std::uint64_t>(members);
    const auto centralSize = static_cast<std::uint64_t>(central.size());
    const auto centralStart = static_cast<std::uint64_t>(local.size());
    const QByteArray zip64End = QByteArray("PK\x06\x06", 4) + Le(44, 8) + Le(45, 2) + Le(45, 2) + Le(0, 4) +
                                Le(0, 4) + Le(count, 8) + Le(count, 8) + Le(centralSize, 8) + Le(centralStart, 8);
    const QByteArray locator = QByteArray("PK\x06\x07", 4) + Le(0, 4) + Le(centralStart + centralSize, 8) + Le(1, 4);
    const std::uint64_t shortCount = std::min<std::uint64_t>(count, 0xFFFF);
    const QByteArray end = QByteArray("PK\x05\x06", 4) + Le(0, 4) + Le(shortCount, 2) + Le(shortCount, 2) +
                           Le(centralSize, 4) + Le(centralStart, 4) + Le(0, 2);
    return local + central + zip64End + locator + end;
}

QString MakeZip(const QString &folder, int members)
{
    const QString file = folder + QStringLiteral("/members-%1.zip").arg(members);
    if (!QFileInfo::exists(file)) {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(ZipOf(members)) < 0)
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    }
    return file;
}

// One line per member, indented by its depth, as qrb info prints them.
void Print(const ArchiveTree &tree, std::int32_t parentId, int depth, QTextStream &out)
{
    for (const TQORBFile *member : tree.Children(parentId)) {
        out << QString(depth * 2, QLatin1Char(' ')) << member->Name << '\t' << member->FileSize << '\n';
        Print(tree, member->ID, depth + 1, out);
    }
}

struct Timing {
    int entries = 0;
    qint64 ms = 0;
};

Timing ListAndPrint(const QString &file)
{
    QElapsedTimer timer;
    timer.start();
    ArchiveTree tree(1);
    TScanningParams params;
    params.ArchiveStore = &tree;
    FilePtr archive = TQORBFile::Acquire(0);
    ReadArchiveInfo(file, *archive, params);
    QString text;
    QTextStream out(&text);
    Print(tree, 0, 1, out);
    out.flush();
    return {tree.Count(), timer.elapsed()};
}

void Report(int members, const Timing &timing)
{
    std::printf("ZIP of %6d members listed and printed: %7d entries %8.2f s\n", members, timing.entries,
                timing.ms / 1000.0);
}

} // namespace

int main(int argc, char **argv)
{
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(QRB_BENCH_DIR);
    QDir().mkpath(work);
    const QString small = MakeZip(work, kSmall);
    const QString large = MakeZip(work, kLarge);
    const Timing smallTime = ListAndPrint(small);
    const Timing largeTime = ListAndPrint(large);
    Report(kSmall, smallTime);
    Report(kLarge, largeTime);
    std::printf("100 000 / 10 000 members time ratio: %.1f (linear: about 10; square: about 100)\n",
                static_cast<double>(std::max<qint64>(largeTime.ms, 1)) / static_cast<double>(std::max<qint64>(smallTime.ms, 1)));
    return 0;
}

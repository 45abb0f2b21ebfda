// Prints entries per second of: a plain walk of a generated tree of 100 000 files,
// a quick scan of it into a new catalogue, the raw entry protocol (CreateEntry,
// WriteEntry, WriteNotes, WriteAttach) and one prepared INSERT of every column.
// The tree and the catalogues live in the build folder (or the folder given as the
// first argument); the tree is made once and kept.

#include "catalogue/QORBDatabase.h"
#include "scanning/engine/FolderListing.h"
#include "scanning/engine/ScanEntryWriter.h"
#include "scanning/engine/VolumeScan.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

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

} // namespace

int main(int argc, char **argv)
{
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(QRB_BENCH_DIR);
    if (qEnvironmentVariableIsEmpty("QUORBIS_HOME"))
        qputenv("QUORBIS_HOME", QFile::encodeName(work));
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
    return 0;
}

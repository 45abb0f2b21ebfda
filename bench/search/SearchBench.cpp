// Times the search over a catalogue of about a million entries: a name-mask search,
// a size-range search and a content search, next to the plain walk of one ReadEntry
// per child and the walk with per-folder queries only, for comparison. The catalogue
// is built once and kept in the build folder. --no-plain leaves out the plain walk.

#include "BulkWriter.h"
#include "catalogue/QORBContext.h"
#include "catalogue/QORBDatabase.h"
#include "search/CatalogueImage.h"
#include "search/SearchCriteria.h"
#include "search/SearchWalker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace quorbis;

namespace {

constexpr int kTopFolders = 100;
constexpr int kSubFolders = 10;    // below each top folder
constexpr int kFilesPerFolder = 999; // below each sub folder
constexpr int kCommentEvery = 100;   // one file in a hundred has a comment
constexpr int kTextEvery = 250;      // one in 250 has a cached text


void Build(TQORBDatabase &db)
{
    BulkWriter writer(db);
    const std::int32_t volume = writer.Add(0, faVolume | faDirectory, 0, "BENCH");
    int file = 0;
    for (int top = 0; top < kTopFolders; ++top) {
        const std::int32_t topId = writer.Add(volume, faDirectory, 0, "top" + QByteArray::number(top));
        for (int sub = 0; sub < kSubFolders; ++sub) {
            const std::int32_t subId = writer.Add(topId, faDirectory, 0, "sub" + QByteArray::number(sub));
            for (int i = 0; i < kFilesPerFolder; ++i, ++file) {
                static const char *const kinds[] = {".txt", ".jpg", ".mp3", ".doc"};
                const QByteArray name = "file" + QByteArray::number(file).rightJustified(7, '0') + kinds[file % 4];
                const std::int64_t size = (static_cast<std::int64_t>(file) * 7919) % 10'000'000;
                QByteArray comment;
                if (file % kCommentEvery == 0)
                    comment = "an ordinary remark on file " + QByteArray::number(file)
                              + (file % 100'000 == 0 ? " with the needle" : "");
                QByteArray text;
                if (file % kTextEvery == 1)
                    text = QByteArray("cached lines of text\r\n").repeated(40)
                           + (file % 100'001 == 1 ? "hidden needle" : "");
                writer.Add(subId, faNormal, size, name, comment, text);
            }
        }
    }
    db.Commit();
}

// The walk as the plain entry operations give it: the child IDs, then one read each.
std::int64_t PlainWalk(TQORBDatabase &db, std::int32_t id)
{
    std::vector<std::int32_t> ids;
    db.ReadChildIDs(id, ids);
    std::int64_t count = 0;
    for (const std::int32_t child : ids) {
        FilePtr file = TQORBFile::Acquire(child);
        db.ReadEntry(*file);
        count += 1 + PlainWalk(db, child);
    }
    return count;
}

// Wall time and the process's CPU time (the embedded engine runs in this process),
// so that a figure taken on a busy machine can still be read.
class TStopwatch {
public:
    TStopwatch() : m_cpuStart(std::clock()) { m_wall.start(); }
    std::int64_t WallMs() const { return m_wall.elapsed(); }
    std::int64_t CpuMs() const
    {
        return static_cast<std::int64_t>(std::clock() - m_cpuStart) * 1000 / CLOCKS_PER_SEC;
    }

private:
    QElapsedTimer m_wall;
    std::clock_t m_cpuStart;
};

void Report(QTextStream &out, const char *what, std::int64_t entries, const TStopwatch &clock,
            std::uint32_t hits)
{
    const auto rate = [entries](std::int64_t ms) {
        return QString::number(entries * 1000 / std::max<std::int64_t>(ms, 1)).rightJustified(8);
    };
    out << QString::fromLatin1(what).leftJustified(28) << QString::number(entries).rightJustified(8)
        << " entries " << QString::number(clock.WallMs()).rightJustified(7) << " ms wall "
        << rate(clock.WallMs()) << "/s, " << QString::number(clock.CpuMs()).rightJustified(7)
        << " ms CPU " << rate(clock.CpuMs()) << "/s, " << hits << " hits\n"
        << Qt::flush;
}

void TimeSearch(QTextStream &out, TQORBDatabase &db, const char *what, const SearchCriteria &criteria,
                std::int32_t folder = 0)
{
    TQORBFileList results;
    TSearchingParams params;
    FillSearchingParams(criteria, db, folder, params);
    params.Receiver = CollectInto(results);
    const TStopwatch clock;
    RunControl control;
    RunSearch(db, params, control);
    Report(out, what, params.Scanned(), clock, params.Found);
}

// The walk read one given way, on this thread, for comparison.
void TimeWalker(QTextStream &out, TQORBDatabase &db, const char *what,
                const SearchCriteria &criteria, SearchWalker::ReadingMode reading,
                std::int32_t folder = 0)
{
    TQORBFileList results;
    TSearchingParams params;
    FillSearchingParams(criteria, db, folder, params);
    params.Receiver = CollectInto(results);
    const TStopwatch clock;
    SearchWalker(params, reading).Run();
    Report(out, what, params.Scanned(), clock, params.Found);
    db.Commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QString file = QStringLiteral(QRB_BENCH_DIR "/search-bench.qrb");
    TQORBDatabase db;
    if (!QFile::exists(file) || !db.Open(file)) {
        out << "building " << file << " ..." << Qt::endl;
        QElapsedTimer clock;
        clock.start();
        QFile::remove(file + QStringLiteral(".part"));
        if (!TQORBDatabase::CreateDatabase(file + QStringLiteral(".part")) ||
            !db.Open(file + QStringLiteral(".part"))) {
            out << "cannot create the catalogue\n";
            return 1;
        }
        Build(db);
        db.Close();
        QFile::remove(file);
        QFile::rename(file + QStringLiteral(".part"), file);
        out << "built in " << clock.elapsed() / 1000 << " s" << Qt::endl;
        if (!db.Open(file))
            return 1;
    }

    // --no-plain leaves out the plain walk, which takes most of the run.
    if (!app.arguments().contains(QStringLiteral("--no-plain"))) {
        const TStopwatch clock;
        const std::int64_t walked = PlainWalk(db, 0);
        Report(out, "plain walk (ReadEntry each)", walked, clock, 0);
        db.Commit();
    }

    {
        // The single full read the searches below start with.
        const TStopwatch clock;
        TSearchingParams names;
        CatalogueImage image;
        image.Read(*db.Context(), names);
        Report(out, "catalogue image (names)", static_cast<std::int64_t>(image.Entries().Count()),
               clock, 0);
        db.Commit();
    }

    SearchCriteria names;
    names.Include = QStringLiteral("*77777*");
    TimeWalker(out, db, "per-folder: name *77777*", names, SearchWalker::ReadingMode::PerFolder);
    TimeSearch(out, db, "name mask *77777*", names);
    // The volume (ID 1) holds every other entry; its count follows its folders down.
    TimeSearch(out, db, "name mask, volume", names, 1);
    SearchCriteria twoNames;
    twoNames.Include = QStringLiteral("*77777* *012345*");
    TimeSearch(out, db, "name masks *77777* *012345*", twoNames);
    // A branch of 10 000 entries stays with per-folder queries (ID 2 is "top0").
    TimeSearch(out, db, "name mask, one top folder", names, 2);

    SearchCriteria sizes;
    sizes.FileSize = 1;
    sizes.SizeFrom = 5000;
    sizes.SizeUpto = 5001;
    TimeSearch(out, db, "size 5000..5001 KB", sizes);
    TimeSearch(out, db, "size 5000..5001 KB, volume", sizes, 1);

    SearchCriteria content;
    content.Content = QStringLiteral("needle");
    TimeWalker(out, db, "per-folder: content", content, SearchWalker::ReadingMode::PerFolder);
    TimeSearch(out, db, "content \"needle\"", content);
    return 0;
}

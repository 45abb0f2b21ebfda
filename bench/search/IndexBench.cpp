// The search index against the walk of the catalogue, side by side in one run:
// - a catalogue of 1 000 000 entries, 100 000 of them with a cached text: the index
//   build (entries/s, bytes per entry), name masks from the top and from the volume
//   folder, text searches;
// - a library of 20 catalogues of 500 000 entries: one name search over all of them,
//   warm and with the files dropped from the page cache.
// The catalogues are built once and kept in the build folder. --no-library leaves
// out the library, --no-walk the walks of the library (the slow part).

#include "BulkWriter.h"
#include "catalogue/QORBContext.h"
#include "catalogue/QORBDatabase.h"
#include "search/IndexedSearch.h"
#include "search/LibrarySearch.h"
#include "search/SearchCriteria.h"
#include "search/SearchIndexFile.h"
#include "search/SearchWalker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <fcntl.h>
#include <unistd.h>

using namespace quorbis;

namespace {

// Build starts a new folder each time this many files are done, so 1 000 000 files make 1000
// folders and, with the volume, 1 001 001 rows.
constexpr int kFilesPerFolder = 1000;


// A made-up word from a number: a few syllables, so texts have many different trigrams.
QByteArray Word(std::uint32_t n)
{
    static const char *const syllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "te", "vo", "zi", "pa",
                                            "do", "gu", "be", "fi", "ho", "ja"};
    QByteArray word;
    for (int i = 0; i < 3; ++i, n /= 16)
        word += syllables[n % 16];
    return word;
}

// The text depends on the file number alone, so a rebuilt catalogue has the same texts and the
// same hits. It is 60 words, twelve to a line.
QByteArray CachedText(std::uint32_t file)
{
    QByteArray text;
    std::uint32_t state = file * 2654435761u + 1;
    for (int i = 0; i < 60; ++i) {
        // The 32-bit wrap-around is part of the generator. Its low bits repeat after short
        // periods, so the shift by 20 takes the top 12 bits, just as many as Word uses.
        state = state * 1664525u + 1013904223u;
        text += Word(state >> 20) + ((i % 12 == 11) ? "\r\n" : " ");
    }
    // Numbers 1, 50 001, 100 001 and so on: 20 files out of a million. They also satisfy file %
    // textEvery == 1 for the intervals 10 and 1000 used below, otherwise these files would get no
    // text at all.
    if (file % 50'000 == 1)
        text += "the hidden needle";
    return text;
}

// entries files under one volume: folders of kFilesPerFolder; every textEvery-th file a cached text.
void Build(TQORBDatabase &db, int files, int textEvery)
{
    // The parent IDs come from the writer's own row count, not from the database. They are right
    // only in a fresh catalogue where nothing else draws on the generator.
    BulkWriter writer(db);
    const std::int32_t volume = writer.Add(0, faVolume | faDirectory, 0, "BENCH");
    std::int32_t folder = 0;
    for (int file = 0; file < files; ++file) {
        // True for file 0 as well, so folder is set before the first file needs it. Folder rows
        // take IDs too: the first folder is 2, its files are 3 to 1002, and the next folder is
        // 1003.
        if (file % kFilesPerFolder == 0)
            folder = writer.Add(volume, faDirectory, 0, "folder" + QByteArray::number(file / kFilesPerFolder));
        static const char *const kinds[] = {".txt", ".jpg", ".mp3", ".doc"};
        // The zero padding gives all numbers seven digits: file 77777 is "file0077777.jpg",
        // because 77777 % 4 is 1.
        const QByteArray name = "file" + QByteArray::number(file).rightJustified(7, '0') + kinds[file % 4];
        const QByteArray comment = file % 100 == 0 ? "remark on file " + QByteArray::number(file) : QByteArray();
        // The product is taken in 64 bits, as 999 999 * 7919 is beyond 32. 7919 shares no factor
        // with 10 000 000, so no two files get the same size.
        writer.Add(folder, faNormal, (static_cast<std::int64_t>(file) * 7919) % 10'000'000, name, comment,
                   file % textEvery == 1 ? CachedText(static_cast<std::uint32_t>(file)) : QByteArray());
    }
    // The writer commits after every 20 000 rows; this keeps the remainder, 1001 rows in the
    // catalogue of a million files.
    db.Commit();
}

// An existing file is taken as it is, whatever files and textEvery say. After a change to Build or
// to these numbers the old catalogue must be deleted by hand. The new one is built under another
// name and renamed last, so an interrupted build is never taken for a finished one.
bool EnsureCatalogue(QTextStream &out, const QString &file, int files, int textEvery)
{
    if (QFile::exists(file))
        return true;
    out << "building " << file << " ..." << Qt::endl;
    QElapsedTimer clock;
    clock.start();
    const QString part = file + QStringLiteral(".part");
    // A build that was broken off may have left its part file behind.
    QFile::remove(part);
    TQORBDatabase db;
    if (!TQORBDatabase::CreateDatabase(part) || !db.Open(part))
        return false;
    Build(db, files, textEvery);
    db.Close();
    out << "built in " << clock.elapsed() / 1000 << " s" << Qt::endl;
    return QFile::rename(part, file);
}

void Line(QTextStream &out, const QString &what, std::int64_t ms, std::uint32_t hits, const QString &extra = {})
{
    out << what.leftJustified(44) << QString::number(ms).rightJustified(7) << " ms  "
        << QString::number(hits).rightJustified(5) << " hits  " << extra << Qt::endl;
}

struct Timed {
    std::int64_t Ms = 0;
    std::uint32_t Hits = 0;
    // Filled in by Indexed only; Walk leaves it at its default.
    IndexedSearchResult How;
};

// The parameters are filled before the clock starts, so only the search itself is timed. Indexed
// does the same, which keeps the two figures comparable.
Timed Walk(TQORBDatabase &db, const SearchCriteria &criteria, std::int32_t folder)
{
    TSearchingParams params;
    FillSearchingParams(criteria, db, folder, params);
    RunControl control;
    QElapsedTimer clock;
    clock.start();
    RunSearch(db, params, control);
    return {clock.elapsed(), params.Found, {}};
}

Timed Indexed(TQORBDatabase &db, const SearchCriteria &criteria, std::int32_t folder, const QString &indexFolder)
{
    // Fresh parameters for each run, since the hit count is read back from them.
    TSearchingParams params;
    FillSearchingParams(criteria, db, folder, params);
    RunControl control;
    QElapsedTimer clock;
    clock.start();
    IndexedSearchResult how = RunIndexedSearch(db, params, control, {indexFolder, false});
    return {clock.elapsed(), params.Found, how};
}

// Walk and index side by side: the index's best of three (warm), and the ratio.
void Compare(QTextStream &out, TQORBDatabase &db, const QString &what, const SearchCriteria &criteria,
             std::int32_t folder, const QString &indexFolder)
{
    const Timed walk = Walk(db, criteria, folder);
    Timed best = Indexed(db, criteria, folder, indexFolder);
    for (int i = 0; i < 2; ++i) {
        const Timed again = Indexed(db, criteria, folder, indexFolder);
        // Only the time is taken from the repeats; the hits and the kind of answer stay those of
        // the first run.
        best.Ms = std::min(best.Ms, again.Ms);
    }
    Line(out, QStringLiteral("walk:  ") + what, walk.Ms, walk.Hits);
    // The divisor is at least 1, so an index run of 0 ms against a walk of 900 ms prints 900.0x.
    // The line also tells when the answer did not come from the index or the two hit counts
    // differ.
    Line(out, QStringLiteral("index: ") + what, best.Ms, best.Hits,
         QStringLiteral("%1x%2").arg(static_cast<double>(walk.Ms) / std::max<std::int64_t>(best.Ms, 1), 0, 'f', 1)
             .arg(best.How.How == IndexedSearchResult::Answer::Index ? QString() : QStringLiteral(" NOT FROM THE INDEX: ") + best.How.Reason)
             + (best.Hits == walk.Hits ? QString() : QStringLiteral(" HITS DIFFER")));
}

// Length 0 in the advice means up to the end of the file. It is a request to the kernel, and pages
// not yet written to disk stay cached. A file that can't be opened is skipped.
void DropFromPageCache(const QString &file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

std::int64_t LibrarySearch(const QStringList &catalogues, const SearchCriteria &criteria, const QString &indexFolder,
                           bool useIndex, std::uint32_t &hits, QString &notes)
{
    RunControl control;
    QElapsedTimer clock;
    clock.start();
    IndexedSearchOptions options{indexFolder, true, useIndex};
    hits = 0;
    notes.clear();
    for (const CatalogueSearchOutcome &outcome : RunLibrarySearch(catalogues, criteria, control, {}, {}, options)) {
        hits += outcome.Hits;
        // An empty notes means that each catalogue was answered from the index. With several
        // exceptions the last one is kept.
        if (!outcome.Searched || outcome.Index.How != IndexedSearchResult::Answer::Index)
            notes = outcome.Searched ? outcome.Index.Describe() : outcome.Problem;
    }
    return clock.elapsed();
}

// The order of the runs matters: the first brings the indexes up to date, the next two find them
// warm, and only then are the files dropped from the cache for the cold run.
void LibraryBench(QTextStream &out, bool walk)
{
    const QString folder = QStringLiteral(QRB_BENCH_DIR "/library");
    QDir().mkpath(folder);
    const QString first = folder + QStringLiteral("/lib00.qrb");
    if (!EnsureCatalogue(out, first, 500'000, 1000))
        return;
    QStringList catalogues{first};
    for (int i = 1; i < 20; ++i) {
        const QString copy = folder + QStringLiteral("/lib%1.qrb").arg(i, 2, 10, QLatin1Char('0'));
        // Copying is much quicker than building, and the copies have the same entries under
        // different paths. Copies already there are kept, so a changed library needs all twenty
        // files deleted, not just the first.
        if (!QFile::exists(copy))
            QFile::copy(first, copy);
        catalogues << copy;
    }
    const QString indexFolder = folder + QStringLiteral("/index");
    SearchCriteria criteria;
    // Below 500 000 this fits 077777, 177777, 277777, 377777 and 477777: five files in a
    // catalogue, 100 in the library.
    criteria.Include = QStringLiteral("*77777*");
    std::uint32_t hits = 0;
    QString notes;
    QElapsedTimer clock;
    clock.start();
    LibrarySearch(catalogues, criteria, indexFolder, true, hits, notes);
    Line(out, QStringLiteral("library 20 x 500 000: first (indexes made)"), clock.elapsed(), hits, notes);
    std::int64_t best = LibrarySearch(catalogues, criteria, indexFolder, true, hits, notes);
    best = std::min(best, LibrarySearch(catalogues, criteria, indexFolder, true, hits, notes));
    Line(out, QStringLiteral("library, index warm"), best, hits, notes);
    for (const QString &catalogue : catalogues) {
        DropFromPageCache(catalogue);
        // Both files must go, or the search would still find its index in memory. The index path
        // is derived from the catalogue's canonical path.
        DropFromPageCache(SearchIndexPath(indexFolder, QFileInfo(catalogue).canonicalFilePath()));
    }
    Line(out, QStringLiteral("library, index cold (fadvise DONTNEED)"),
         LibrarySearch(catalogues, criteria, indexFolder, true, hits, notes), hits, notes);
    if (walk)
        Line(out, QStringLiteral("library, walks"), LibrarySearch(catalogues, criteria, indexFolder, false, hits, notes),
             hits);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    if (app.arguments().contains(QStringLiteral("--only-library"))) {
        LibraryBench(out, !app.arguments().contains(QStringLiteral("--no-walk")));
        return 0;
    }
    const QString file = QStringLiteral(QRB_BENCH_DIR "/index-bench.qrb");
    if (!EnsureCatalogue(out, file, 1'000'000, 10))
        return 1;
    TQORBDatabase db;
    // Read-only is enough, as the index is written to its own folder.
    if (!db.Open(file, TQORBDatabase::Access::ReadOnly))
        return 1;
    const QString indexFolder = QStringLiteral(QRB_BENCH_DIR "/index");
    // --repeat N: only the index's name search, N times (for a profiler).
    if (const qsizetype at = app.arguments().indexOf(QStringLiteral("--repeat")); at > 0) {
        SearchCriteria names;
        names.Include = QStringLiteral("*77777*");
        RunControl control;
        QString problem;
        // Brought up to date before the loop, so the profiler sees searches and not an index
        // build.
        RefreshSearchIndex(db, control, problem, indexFolder);
        // Without a number after --repeat, value() gives an empty string, toInt() gives 0 and
        // nothing is run.
        for (int i = 0; i < app.arguments().value(at + 1).toInt(); ++i) {
            const Timed run = Indexed(db, names, 0, indexFolder);
            Line(out, QStringLiteral("index: 1M, name *77777*, top"), run.Ms, run.Hits, run.How.Describe());
        }
        return 0;
    }
    // An index left from an earlier run would make the build time below meaningless.
    QDir(indexFolder).removeRecursively();
    {
        RunControl control;
        QString problem;
        QElapsedTimer clock;
        clock.start();
        if (!RefreshSearchIndex(db, control, problem, indexFolder)) {
            out << "index not built: " << problem << Qt::endl;
            return 1;
        }
        const std::int64_t ms = clock.elapsed();
        const std::int64_t entries = control.Read().Counter;
        CatalogueIdentity identity;
        CurrentIdentity(db, identity);
        const qint64 bytes = QFileInfo(SearchIndexPath(indexFolder, identity.Path)).size();
        // Multiplied before dividing, so the whole-number rate keeps its digits: 1 000 000 entries
        // in 4000 ms give 250 000 per second.
        out << "index build: " << ms << " ms, " << entries * 1000 / std::max<std::int64_t>(ms, 1)
            << " entries/s, " << bytes / (1024 * 1024) << " MB, " << bytes / std::max<std::int64_t>(entries, 1)
            << " bytes per entry (100 000 cached texts of about 450 bytes)" << Qt::endl;
    }
    SearchCriteria names;
    // Fits 19 of the million files: ten numbers x77777 and ten 77777x, with 777777 in both.
    names.Include = QStringLiteral("*77777*");
    Compare(out, db, QStringLiteral("1M, name *77777*, top"), names, 0, indexFolder);
    // Folder 1 is the volume, the first row Build adds; 0 in the other searches is the top.
    Compare(out, db, QStringLiteral("1M, name *77777*, volume folder"), names, 1, indexFolder);
    SearchCriteria extension;
    // The broad case: a quarter of the files, 250 000, have this ending.
    extension.Include = QStringLiteral("*.mp3");
    Compare(out, db, QStringLiteral("1M, name *.mp3 (500 hits), top"), extension, 0, indexFolder);
    SearchCriteria needle;
    needle.Content = QStringLiteral("needle");
    Compare(out, db, QStringLiteral("1M, text \"needle\""), needle, 0, indexFolder);
    SearchCriteria word;
    // A word that Word makes by chance, not one planted like the needle, so it is spread over many
    // texts.
    word.Content = QStringLiteral("kalomi");
    Compare(out, db, QStringLiteral("1M, text \"kalomi\" (500 hits)"), word, 0, indexFolder);
    SearchCriteria rare;
    rare.Content = QStringLiteral("kalomi nesaru");
    Compare(out, db, QStringLiteral("1M, text \"kalomi nesaru\""), rare, 0, indexFolder);
    db.Close();
    if (!app.arguments().contains(QStringLiteral("--no-library")))
        LibraryBench(out, !app.arguments().contains(QStringLiteral("--no-walk")));
    return 0;
}

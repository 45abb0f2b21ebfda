/*
 * Walks small folder trees built on disk and compares the rows the walk leaves in a catalogue with
 * what was put there. A test makes its tree and catalogue, gets a root ID from PrepareWalk,
 * adjusts the parameters, runs ScanFolder and reads the rows back below that root. Where the chain
 * matters, RecordingChain notes its calls in the log g_log points to, which has to be set before
 * the walk starts. Stops and quick mode go through the parameters' Control, from the chain itself
 * or from a second thread.
 */
#include "ScanFixture.h"
#include "support/TestSupport.h"

#include "scanning/engine/FolderScanner.h"
#include "scanning/engine/MaskList.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace quorbis;

using namespace ScanFixture;
using TestSupport::WriteFile;

namespace {

QByteArray Bytes(int count)
{
    return QByteArray(count, 'x');
}

// A tree with something for every filter.
QString FilterTree()
{
    const QString root = TestSupport::NewFolder(QStringLiteral("filters"));
    WriteFile(root + QStringLiteral("/a.txt"), Bytes(10));
    WriteFile(root + QStringLiteral("/b.doc"), Bytes(10));
    WriteFile(root + QStringLiteral("/report.txt"), Bytes(10));
    // The three sizes sit around the bounds of 1 and 2 used below, which count in units of 1024
    // bytes: 1023 is just under the lower one, 1024 meets it, 2049 is just over the upper one.
    WriteFile(root + QStringLiteral("/small"), Bytes(1023));
    WriteFile(root + QStringLiteral("/exact"), Bytes(1024));
    WriteFile(root + QStringLiteral("/big"), Bytes(2049));
    WriteFile(root + QStringLiteral("/temp/x.txt"), Bytes(10));
    WriteFile(root + QStringLiteral("/temp/y.bin"), Bytes(10));
    return root;
}

struct FilterCase {
    const char *title;
    const char *include;
    const char *exclude;
    // Both bounds at 0 mean that the case runs without a size filter.
    int sizeFrom;
    int sizeUpto;
    QStringList expected;
};

TEST(FolderScanner, AppliesFiltersToFilesButNeverToFolders)
{
    const QString tree = FilterTree();
    // Compared as a list, so the order counts: paths are sorted, a folder directly before its
    // contents.
    const QStringList all = {QStringLiteral("a.txt"), QStringLiteral("b.doc"), QStringLiteral("big"),
                             QStringLiteral("exact"), QStringLiteral("report.txt"),
                             QStringLiteral("small"), QStringLiteral("temp"),
                             QStringLiteral("temp/x.txt"), QStringLiteral("temp/y.bin")};
    // "temp" stays in every expected list, even where no include mask fits it or an exclude mask
    // names it. With "temp y.bin" the folder is still entered: temp/x.txt is kept and only
    // temp/y.bin goes. An empty include text, as in the last case, lets files through like "*".
    const FilterCase cases[] = {
        {"no filter", "*.*", "", 0, 0, all},
        {"star", "*", "", 0, 0, all},
        {"bare word gets a star", "report", "", 0, 0,
         {QStringLiteral("report.txt"), QStringLiteral("temp")}},
        {"two masks", "*.txt, *.doc", "", 0, 0,
         {QStringLiteral("a.txt"), QStringLiteral("b.doc"), QStringLiteral("report.txt"),
          QStringLiteral("temp"), QStringLiteral("temp/x.txt")}},
        {"semicolon is one mask", "*.txt;*.doc", "", 0, 0, {QStringLiteral("temp")}},
        {"exclude naming a folder", "*.*", "temp y.bin", 0, 0,
         {QStringLiteral("a.txt"), QStringLiteral("b.doc"), QStringLiteral("big"),
          QStringLiteral("exact"), QStringLiteral("report.txt"), QStringLiteral("small"),
          QStringLiteral("temp"), QStringLiteral("temp/x.txt")}},
        {"size bounds", "", "", 1, 2, {QStringLiteral("exact"), QStringLiteral("temp")}},
    };
    auto database = NewCatalogue(QStringLiteral("filters"));
    for (const FilterCase &c : cases) {
        SCOPED_TRACE(c.title);
        TScanningParams params;
        // All cases share one catalogue; reading back below this case's own root keeps the rows of
        // earlier cases out of the comparison.
        const std::int32_t rootId = PrepareWalk(*database, params, tree);
        params.IncludeMasks = SplitMaskList(NormaliseIncludeMasks(QString::fromUtf8(c.include)));
        params.ExcludeMasks = SplitMaskList(QString::fromUtf8(c.exclude));
        params.SizeMode = c.sizeFrom > 0 || c.sizeUpto > 0 ? 1 : 0;
        params.SizeFrom = c.sizeFrom;
        params.SizeUpto = c.sizeUpto;
        // Without a chain the walk stores only what the listing and the file's status give, which
        // is all the filters look at.
        FolderScanner(params, nullptr).ScanFolder(rootId, QString());
        EXPECT_EQ(Paths(Catalogued(*database, rootId)), c.expected);
    }
}

TEST(FolderScanner, DateFilterEndsAnUpperBoundAtItsMidnight)
{
    const QString tree = TestSupport::NewFolder(QStringLiteral("dates"));
    constexpr std::int64_t kMidnight = 1700006400; // 2023-11-15 00:00:00 UTC
    // One hour before the bound, exactly on it, and ten hours after it on the same date.
    const std::pair<const char *, std::int64_t> files[] = {
        {"day-before", kMidnight - 3600}, {"at-midnight", kMidnight}, {"later-that-day", kMidnight + 36000}};
    for (const auto &[name, time] : files) {
        WriteFile(tree + QLatin1Char('/') + QString::fromUtf8(name), Bytes(1));
        SetFileTime(tree + QLatin1Char('/') + QString::fromUtf8(name), time);
    }
    auto database = NewCatalogue(QStringLiteral("dates"));
    TScanningParams params;
    const std::int32_t rootId = PrepareWalk(*database, params, tree);
    params.DateMode = 2;
    // Times are stored as days, with 1970-01-01 as day 25569. kMidnight is exactly 19676 days
    // after that, so the bound is 45245.0 with no fraction to round.
    params.DateUpto = 25569.0 + kMidnight / 86400.0;
    FolderScanner(params, nullptr).ScanFolder(rootId, QString());
    const auto stored = Catalogued(*database, rootId);
    // The bound itself is included, but the rest of its day is not: a bound given as a bare date
    // lets through only that day's first moment.
    EXPECT_EQ(Paths(stored), (QStringList{QStringLiteral("at-midnight"), QStringLiteral("day-before")}));
    EXPECT_DOUBLE_EQ(stored.at(QStringLiteral("at-midnight")).Modified, params.DateUpto);
}

TEST(FolderScanner, StoresAttributesTimesAndSizesOfWhatItFinds)
{
    const QString tree = TestSupport::NewFolder(QStringLiteral("attributes"));
    WriteFile(tree + QStringLiteral("/plain.txt"), Bytes(5));
    WriteFile(tree + QStringLiteral("/.hidden"), Bytes(7));
    WriteFile(tree + QStringLiteral("/locked"), Bytes(3));
    ::chmod(QFile::encodeName(tree + QStringLiteral("/locked")).constData(), 0444);
    WriteFile(tree + QStringLiteral("/sub/inner"), Bytes(1));
    SetFileTime(tree + QStringLiteral("/plain.txt"), 86400); // 1970-01-02 00:00 UTC
    auto database = NewCatalogue(QStringLiteral("attributes"));
    TScanningParams params;
    const std::int32_t rootId = PrepareWalk(*database, params, tree);
    FolderScanner(params, nullptr).ScanFolder(rootId, QString());
    const auto stored = Catalogued(*database, rootId);
    // The values are the Windows attribute bits. 0x80, "normal", stands only when no other bit
    // applies, so the hidden and the read-only file below have 0x02 and 0x01 alone, not combined
    // with it.
    EXPECT_EQ(stored.at(QStringLiteral("plain.txt")).Attributes, 0x80u);
    EXPECT_EQ(stored.at(QStringLiteral("plain.txt")).FileSize, 5);
    // 86400 seconds are one day after day 25569.
    EXPECT_DOUBLE_EQ(stored.at(QStringLiteral("plain.txt")).Modified, 25570.0);
    EXPECT_EQ(stored.at(QStringLiteral(".hidden")).Attributes, 0x02u);
    // The mode 0444 set above, with no write bit, is what makes the file read-only here.
    EXPECT_EQ(stored.at(QStringLiteral("locked")).Attributes, 0x01u);
    EXPECT_EQ(stored.at(QStringLiteral("sub")).Attributes, 0x10u);
    // A folder is stored with size 0, not with the size the file system reports for the directory
    // itself.
    EXPECT_EQ(stored.at(QStringLiteral("sub")).FileSize, 0);
}

// --- chains that record what the walk hands them ---

struct ChainLog {
    // Set, the chain reads its file's parent row: the walk must then run it in place,
    // since a chain on the reader thread may not touch the catalogue.
    TQORBDatabase *database = nullptr;
    // Filled without a lock: the chain must run on one thread at a time, and a test reads the
    // lists only after ScanFolder has returned.
    QStringList calls;               // file names in the order the chain saw them
    QStringList parentStates;        // "<parent name>" as stored while the file was in hand
    // Calls are numbered from 0, so -1 never matches and leaves the action out.
    int interruptAt = -1;            // set Interrupted on this call (0-based)
    int quickAt = -1;                // switch QuickMode on at this call
    // Guards quickOn alone, the one field a second thread waits for.
    std::mutex mutex;
    std::condition_variable quickSwitched;
    bool quickOn = false;
};
// The chain's parameters have no room for a test's own data, so it finds its log here. The log is
// a local of the running test, so each test that uses RecordingChain must point this at its own
// log first.
ChainLog *g_log = nullptr;

void RecordingChain(const QString &fileName, TQORBFile &file, TScanningParams &params)
{
    ChainLog &log = *g_log;
    // Taken before the name is added, so the first call is 0; the same number goes into the file's
    // "Chain" property.
    const int call = static_cast<int>(log.calls.size());
    log.calls << QFileInfo(fileName).fileName();
    if (log.database != nullptr) {
        // Read from the catalogue rather than from memory, to see what a walk ending at this
        // moment would leave behind.
        FilePtr parent = TQORBFile::Acquire(file.ParentID);
        log.database->ReadEntry(*parent);
        log.parentStates << QLatin1Char('<') + parent->Name + QLatin1Char('>');
    }
    // Added before a stop or a switch to quick mode is requested, so the file in hand still shows
    // that it had its chain.
    file.AddProperty(QStringLiteral("Chain"), QString::number(call));
    if (call == log.interruptAt)
        params.Control->RequestStop();
    if (call == log.quickAt) {
        // Quick mode has to be on before quickOn is announced. The other way round, the waiting
        // thread could switch it off first, and this call would then turn it on for the rest of
        // the walk.
        params.Control->SetQuickMode(true);
        const std::lock_guard<std::mutex> guard(log.mutex);
        log.quickOn = true;
        log.quickSwitched.notify_all();
    }
}

TEST(FolderScanner, FillsAFoldersRowBeforeItsContents)
{
    const QString tree = TestSupport::NewFolder(QStringLiteral("order"));
    WriteFile(tree + QStringLiteral("/docs/deep/a.txt"), Bytes(1));
    auto database = NewCatalogue(QStringLiteral("order"));
    ChainLog log;
    log.database = database.get();
    g_log = &log;
    TScanningParams params;
    const std::int32_t rootId = PrepareWalk(*database, params, tree);
    FolderScanner(params, RecordingChain, ScanEntryWriter::WriteMode::Direct, ChainReader::Place::CallerThread)
        .ScanFolder(rootId, QString());
    // While a.txt was in hand its folder's row was complete already: a walk killed
    // there leaves a named folder.
    EXPECT_EQ(log.calls, QStringList{QStringLiteral("a.txt")});
    // A row given an ID but not yet filled in would show here as "<>".
    EXPECT_EQ(log.parentStates, QStringList{QStringLiteral("<deep>")});
    const auto stored = Catalogued(*database, rootId);
    ASSERT_EQ(stored.size(), 3u);
    // IDs grow in the order of the walk, a folder before what it holds; the quick mode test below
    // relies on this to sort files by when they were walked.
    EXPECT_LT(stored.at(QStringLiteral("docs")).ID, stored.at(QStringLiteral("docs/deep")).ID);
    EXPECT_LT(stored.at(QStringLiteral("docs/deep")).ID, stored.at(QStringLiteral("docs/deep/a.txt")).ID);
    EXPECT_EQ(stored.at(QStringLiteral("docs/deep/a.txt")).Properties, QStringLiteral("Chain=0"));
}

TEST(FolderScanner, CountsEveryListedNameDotsAndDroppedOnesIncluded)
{
    const QString tree = FilterTree(); // 6 files and temp/ with 2 files
    // The top folder lists 6 files, temp and the two dots, 9 names; temp adds 2 files and its own
    // dots, 4 more. With subfolders that makes 13, without them 9.
    const std::pair<bool, int> cases[] = {{true, (7 + 2) + (2 + 2)}, {false, 7 + 2}};
    auto database = NewCatalogue(QStringLiteral("count"));
    for (const auto &[subfolders, scanned] : cases) {
        TScanningParams params;
        const std::int32_t rootId = PrepareWalk(*database, params, tree);
        // Drops b.doc, small, exact, big and temp/y.bin from the catalogue; the counts stay the
        // same, as a name is counted whether or not it is kept.
        params.IncludeMasks = {QStringLiteral("*.txt")};
        params.ScanSubfolders = subfolders;
        FolderScanner(params, nullptr).ScanFolder(rootId, QString());
        EXPECT_EQ(params.FilesScanned(), scanned) << subfolders;
        EXPECT_TRUE(params.Control->Read().Path.startsWith(tree + QLatin1Char('/')));
    }
}

TEST(FolderScanner, InterruptedWalkWritesTheEntriesInHandAndKeepsThem)
{
    const QString tree = TestSupport::NewFolder(QStringLiteral("interrupt"));
    for (int i = 0; i < 10; ++i)
        WriteFile(tree + QStringLiteral("/sub/f%1").arg(i), Bytes(1));
    WriteFile(tree + QStringLiteral("/top"), Bytes(1));
    auto database = NewCatalogue(QStringLiteral("interrupt"));
    const QString file = database->FileName();
    ChainLog log;
    // The fourth of eleven files. Only one of them lies outside "sub", so whatever order the
    // folder is listed in, at least three of the four calls fall inside it and the stop comes in
    // its middle.
    log.interruptAt = 3;
    g_log = &log;
    TScanningParams params;
    const std::int32_t rootId = PrepareWalk(*database, params, tree);
    FolderScanner(params, RecordingChain).ScanFolder(rootId, QString());
    database->Commit();
    // Closed and opened again, so that the checks see what reached the file and not what the open
    // catalogue still held.
    database->Close();
    ASSERT_TRUE(database->Open(file));
    const auto stored = Catalogued(*database, rootId);
    int files = 0;
    for (const auto &[path, entry] : stored) {
        EXPECT_FALSE(path.isEmpty() || path.endsWith(QLatin1Char('/'))) << "a row without a name";
        files += entry.IsFolder() ? 0 : 1;
    }
    // Every file the chain saw was written, the one it stopped in included; "sub",
    // left in the middle, still got its name.
    EXPECT_EQ(files, log.calls.size());
    EXPECT_EQ(log.calls.size(), 4);
    EXPECT_EQ(stored.count(QStringLiteral("sub")), 1u);
}

TEST(FolderScanner, QuickModeSwitchedDuringTheWalkStopsAndResumesTheChain)
{
    const QString tree = TestSupport::NewFolder(QStringLiteral("quick"));
    // Enough files that the walk is still under way when the other thread switches quick mode off;
    // if it had ended by then, no file would have its chain again and the pattern would be "C-".
    constexpr int kFiles = 1500;
    for (int i = 0; i < kFiles; ++i)
        WriteFile(tree + QStringLiteral("/f%1").arg(i), Bytes(1));
    auto database = NewCatalogue(QStringLiteral("quick"));
    ChainLog log;
    // Call 4 is the fifth, so five files have their chain before the switch.
    log.quickAt = 4;
    g_log = &log;
    TScanningParams params;
    const std::int32_t rootId = PrepareWalk(*database, params, tree);
    // Switches quick mode off again once two names have gone by in quick mode (a few
    // more may pass meanwhile: the pattern below allows it).
    std::thread user([&] {
        std::unique_lock<std::mutex> wait(log.mutex);
        // The condition is tested before sleeping, so a notification sent before this thread gets
        // here is not missed.
        log.quickSwitched.wait(wait, [&] { return log.quickOn; });
        wait.unlock();
        const int switchedAt = 2 + 5; // the dots and the five files that had the chain
        for (;; std::this_thread::yield()) {
            // 7 names had gone by at the switch, so quick mode goes off once the count reaches 9.
            if (params.FilesScanned() >= switchedAt + 2) {
                params.Control->SetQuickMode(false);
                return;
            }
        }
    });
    FolderScanner(params, RecordingChain).ScanFolder(rootId, QString());
    user.join();
    // In ID order (the walk's order): chain, then none, then chain again.
    std::map<std::int32_t, bool> withChain;
    for (const auto &[path, entry] : Catalogued(*database, rootId))
        withChain[entry.ID] = !entry.Properties.isEmpty();
    // Each run of equal files shrinks to one letter: five with the chain, some without and the
    // rest with it again give "C-C", however long the middle run was.
    QString pattern;
    for (const auto &[id, chained] : withChain)
        if (pattern.isEmpty() || pattern.back() != (chained ? QLatin1Char('C') : QLatin1Char('-')))
            pattern += chained ? QLatin1Char('C') : QLatin1Char('-');
    EXPECT_EQ(pattern, QStringLiteral("C-C"));
    // Files passed in quick mode still get their rows; they lack only what the chain adds.
    EXPECT_EQ(withChain.size(), std::size_t(kFiles));
    EXPECT_FALSE(params.QuickMode());
}

TEST(FolderScanner, ListsLinksAndFifosWithoutFollowingOrOpeningThem)
{
    const QString tree = TestSupport::NewFolder(QStringLiteral("links"));
    WriteFile(tree + QStringLiteral("/sub/target.txt"), Bytes(4));
    const auto at = [&](const char *name) { return QFile::encodeName(tree + QString::fromUtf8(name)); };
    // Followed, "loop" and "up" would lead back into folders already being walked, without end;
    // "self" leads only to itself and cannot be resolved at all.
    ASSERT_EQ(::symlink(".", at("/sub/loop").constData()), 0);
    ASSERT_EQ(::symlink("..", at("/sub/up").constData()), 0);
    ASSERT_EQ(::symlink("self", at("/self").constData()), 0);
    ASSERT_EQ(::symlink("target.txt", at("/sub/link.txt").constData()), 0);
    // Opening a FIFO to read waits until something opens it to write, so a chain given this one
    // would hang the test.
    ASSERT_EQ(::mkfifo(at("/fifo").constData(), 0644), 0);
    auto database = NewCatalogue(QStringLiteral("links"));
    ChainLog log;
    g_log = &log;
    TScanningParams params;
    const std::int32_t rootId = PrepareWalk(*database, params, tree);
    FolderScanner(params, RecordingChain).ScanFolder(rootId, QString());
    const auto stored = Catalogued(*database, rootId);
    EXPECT_EQ(Paths(stored), (QStringList{QStringLiteral("fifo"), QStringLiteral("self"),
                                          QStringLiteral("sub"), QStringLiteral("sub/link.txt"),
                                          QStringLiteral("sub/loop"), QStringLiteral("sub/target.txt"),
                                          QStringLiteral("sub/up")}));
    // Only the regular file gets a chain; even link.txt, which points to a regular file, is just
    // listed.
    EXPECT_EQ(log.calls, QStringList{QStringLiteral("target.txt")});
    // A link to a folder is stored as a plain file, without the folder bit 0x10, and so has no
    // rows below it.
    EXPECT_EQ(stored.at(QStringLiteral("sub/loop")).Attributes, 0x80u);
    EXPECT_EQ(stored.at(QStringLiteral("sub/loop")).FileSize, 1); // the link's own size: "."
    // Again the link's own size, the ten characters of "target.txt", not the 4 bytes of the file
    // it points to.
    EXPECT_EQ(stored.at(QStringLiteral("sub/link.txt")).FileSize, 10);
    EXPECT_EQ(stored.at(QStringLiteral("fifo")).FileSize, 0);
}

// Takes away the effective rights that let root read any folder, for this thread.
class DropFolderRights {
public:
    DropFolderRights()
    {
        // This version splits the capability sets over two 32-bit structures, hence the arrays of
        // two. The header's process ID stays 0, which means the calling thread.
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        ::syscall(SYS_capget, &m_header, m_saved);
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        // Both rights have numbers below 32 and so lie in the first structure. Only the effective
        // set shrinks; the permitted set keeps them, which is what allows the destructor to raise
        // them again.
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        ::syscall(SYS_capset, &m_header, reduced);
    }
    // Acts on the thread it runs on, so the object must be destroyed on the thread that made it.
    ~DropFolderRights() { ::syscall(SYS_capset, &m_header, m_saved); }

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
};

TEST(FolderScanner, GoesOnPastAFolderThatCannotBeListed)
{
    const QString tree = TestSupport::NewFolder(QStringLiteral("unreadable"));
    WriteFile(tree + QStringLiteral("/closed/hidden.txt"), Bytes(1));
    WriteFile(tree + QStringLiteral("/open/seen.txt"), Bytes(1));
    WriteFile(tree + QStringLiteral("/z.txt"), Bytes(1));
    const QByteArray closed = QFile::encodeName(tree + QStringLiteral("/closed"));
    // Mode 0 stops the folder from being listed, but its own name and status still come from its
    // parent, which stays readable.
    ASSERT_EQ(::chmod(closed.constData(), 0), 0);
    auto database = NewCatalogue(QStringLiteral("unreadable"));
    TScanningParams params;
    const std::int32_t rootId = PrepareWalk(*database, params, tree);
    {
        // Without this a run as root would list the closed folder in spite of its mode. The block
        // ends right after the walk, so everything later has the full rights again.
        const DropFolderRights asOrdinaryUser;
        FolderScanner(params, nullptr).ScanFolder(rootId, QString());
    }
    ::chmod(closed.constData(), 0755);
    // The closed folder keeps its row and just has nothing below it; its neighbours, and the file
    // inside "open", are all there.
    EXPECT_EQ(Paths(Catalogued(*database, rootId)),
              (QStringList{QStringLiteral("closed"), QStringLiteral("open"),
                           QStringLiteral("open/seen.txt"), QStringLiteral("z.txt")}));
}

} // namespace

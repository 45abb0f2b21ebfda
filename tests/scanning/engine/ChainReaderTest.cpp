// The chain on its reader thread: the catalogue it leaves is the one the chain run in
// place leaves, row for row, and an extractor blocked for good is walked away from
// once the reads are abandoned, ending later by itself on what it owns.

#include "../archives/ArchiveListing.h"
#include "ScanFixture.h"
#include "support/LeasedFile.h"
#include "support/TestSupport.h"

#include "scanning/chain/FileInfoChain.h"
#include "scanning/engine/FolderScanner.h"
#include "scanning/engine/ScanEntryWriter.h"
#include "scanning/engine/VolumeScan.h"

#include <QDirIterator>
#include <QFile>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace quorbis;

using namespace ScanFixture;
using TestSupport::WriteFile;

namespace {

// A ZIP of folders d0 ... d<folders-1> (each with its own folder entry) holding
// perFolder files each: with the folder entries rewritten as they come, it takes
// several of the recorder's batches. Written here rather than by zip: a child
// process started while the scan's threads run confuses ThreadSanitizer.
void MakeFolderZip(const QString &archive, int folders, int perFolder)
{
    std::vector<ArchiveTesting::ZipMember> members;
    const std::uint32_t stamp = ArchiveTesting::Dos(2011, 5, 6, 7, 8, 10);
    for (int d = 0; d < folders; ++d) {
        members.push_back({QStringLiteral("d%1/").arg(d).toLatin1(), {}, 0, 0x10, stamp});
        for (int f = 0; f < perFolder; ++f)
            members.push_back({QStringLiteral("D%1/m%2.txt").arg(d).arg(f).toLatin1(), "member", 0, 0x20, stamp});
    }
    WriteFile(archive, ArchiveTesting::ZipBytes(members));
}

// Reads every file once, so that the access times a scan stores no longer move when
// the first scan reads them (relatime).
void SettleAccessTimes(const QString &tree)
{
    QDirIterator files(tree, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        file.readAll();
    }
}

TEST(ChainReader, LeavesTheCatalogueTheChainInPlaceLeavesRowForRow)
{
    const QString tree = TestSupport::NewFolder(QStringLiteral("same-rows"));
    WriteFile(tree + QStringLiteral("/sub/readme.txt"), "cached text");
    MakeFolderZip(tree + QStringLiteral("/big.zip"), 5, 700);
    MakeFolderZip(tree + QStringLiteral("/sub/small.zip"), 2, 3);
    WriteFile(tree + QStringLiteral("/plain.bin"), QByteArray(3000, 'p'));
    SettleAccessTimes(tree);

    QStringList rows[2];
    std::int64_t counted[2] = {};
    const ChainReader::Place places[2] = {ChainReader::Place::CallerThread, ChainReader::Place::ReaderThread};
    for (int i = 0; i < 2; ++i) {
        auto database = NewCatalogue(QStringLiteral("same-rows-%1").arg(i));
        TScanningParams params;
        params.ComputeChecksums = true;
        const std::int32_t rootId = PrepareWalk(*database, params, tree);
        FolderScanner(params, RunFileInfoChain, ScanEntryWriter::WriteMode::Direct, places[i])
            .ScanFolder(rootId, QString());
        database->Commit();
        rows[i] = DumpRows(*database);
        counted[i] = params.FilesScanned();
    }
    EXPECT_GT(rows[1].size(), 5 * 700 + 2 * 3);
    EXPECT_EQ(counted[1], counted[0]);
    ASSERT_EQ(rows[1].size(), rows[0].size());
    for (qsizetype row = 0; row < rows[0].size(); ++row)
        ASSERT_EQ(rows[1][row], rows[0][row]) << "row " << row;
}

// How many times the test's chain has returned; static, so that a chain that ends
// after the test's scan has gone still has it.
std::atomic<int> g_chainsEnded{0};

void CountingChain(const QString &fileName, TQORBFile &file, TScanningParams &params)
{
    RunFileInfoChain(fileName, file, params);
    ++g_chainsEnded;
}

// stuck.zip stands for an archive on a dead network mount: its opening blocks while
// the test holds a lease on it. The walk is stopped and, the stop not followed, its
// reads abandoned; the scan then returns with the chain still blocked, and the
// catalogue holds the archive's row as not yet read. Released, the chain ends and
// the catalogue stays as the scan left it.
TEST(ChainReader, AnExtractorBlockedForGoodIsGivenUpAndEndsByItselfLater)
{
    const QString tree = TestSupport::NewFolder(QStringLiteral("blocked-extractor"));
    MakeFolderZip(tree + QStringLiteral("/pack.zip"), 1, 3);
    LeasedFile stuck(tree + QStringLiteral("/stuck.zip"), QByteArray(5000, 'z'));
    auto database = NewCatalogue(QStringLiteral("blocked-extractor"));
    const QString file = database->FileName();

    ScanSettings settings;
    settings.FolderPath = tree;
    settings.Caption = QStringLiteral("Dead mount");
    settings.ExtractorThreads = 1; // the pool's own case is in ExtractorPoolTest
    VolumeScan scan(*database, 0, CountingChain);
    RunControl control;
    std::atomic<bool> returned{false};
    bool stopIgnored = false;
    std::thread user([&] {
        while (!control.Read().Path.endsWith(QStringLiteral("stuck.zip")))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        control.RequestStop();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stopIgnored = !returned; // a stop alone does not end a blocked open
        control.AbandonReads();  // what the wizard does once its stop wait has run out
    });
    const int endedBefore = g_chainsEnded;
    const bool completed = scan.Run(settings, control);
    returned = true;
    user.join();
    EXPECT_FALSE(completed);
    EXPECT_TRUE(stopIgnored);
    // Returned while the archive's chain is still blocked (the lease is held yet).
    const int endedAtReturn = g_chainsEnded - endedBefore;

    const QStringList left = DumpRows(*database);
    database->Close();
    ASSERT_TRUE(database->Open(file));
    EXPECT_EQ(DumpRows(*database), left);
    const auto stored = Catalogued(*database, scan.RootID());
    ASSERT_EQ(stored.count(QStringLiteral("stuck.zip")), 1u);
    EXPECT_EQ(stored.at(QStringLiteral("stuck.zip")).FileSize, ScanEntryWriter::kNotYetRead);
    for (const auto &[path, entry] : stored)
        if (path.startsWith(QStringLiteral("stuck.zip/")))
            ADD_FAILURE() << "a member of the blocked archive: " << path.toStdString();
    // Written before the blocked archive, pack.zip is complete with its members.
    if (stored.count(QStringLiteral("pack.zip")) != 0) {
        EXPECT_EQ(endedAtReturn, 1);
        EXPECT_EQ(stored.at(QStringLiteral("pack.zip")).FileSize, QFileInfo(tree + QStringLiteral("/pack.zip")).size());
        EXPECT_EQ(stored.count(QStringLiteral("pack.zip/d0/m2.txt")), 1u);
    } else {
        EXPECT_EQ(endedAtReturn, 0);
    }

    stuck.Release();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (g_chainsEnded - endedBefore == endedAtReturn && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(g_chainsEnded - endedBefore, endedAtReturn + 1) << "the blocked chain never ended";
    EXPECT_EQ(DumpRows(*database), left); // it wrote nothing
}

} // namespace

#include "ScanFixture.h"
#include "support/TestSupport.h"

#include "catalogue/PropertyList.h"
#include "scanning/chain/FileInfoChain.h"
#include "scanning/engine/VolumeScan.h"

#include <QFile>
#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using namespace quorbis;

using namespace ScanFixture;
using TestSupport::WriteFile;

namespace {

TEST(VolumeScan, CreatesTheVolumeRootRunsTheChainAndCommits)
{
    const QString tree = TestSupport::NewFolder(QStringLiteral("volume"));
    WriteFile(tree + QStringLiteral("/readme.txt"), "hello");
    WriteFile(tree + QStringLiteral("/sub/notes.nfo"), "info");
    // With the read-through check forced on, a FIFO must still not be opened.
    ASSERT_EQ(::mkfifo(QFile::encodeName(tree + QStringLiteral("/pipe")).constData(), 0644), 0);
    auto database = NewCatalogue(QStringLiteral("volume"));
    const QString file = database->FileName();

    ScanSettings settings;
    settings.FolderPath = QStringLiteral("  ") + tree + QStringLiteral("  ");
    settings.Caption = QStringLiteral("Disc 1");
    settings.Comment = QStringLiteral("first");
    settings.IncludeField = QStringLiteral("*");
    settings.ForceRemovable = true;
    VolumeScan scan(*database, 0, RunFileInfoChain);
    EXPECT_TRUE(scan.Run(settings));
    EXPECT_EQ(scan.IncludeShown(), QString());
    EXPECT_FALSE(scan.TracksFound());
    EXPECT_EQ(scan.Params().RootPath, tree + QLatin1Char('/'));
    EXPECT_EQ(scan.Snapshot().Scanned, 3 + 2 + 1 + 2);

    database->Close();
    ASSERT_TRUE(database->Open(file));
    QORBFilePtr root = TQORBFile::Acquire(scan.RootID());
    ASSERT_TRUE(database->ReadEntry(*root));
    database->ReadNotes(*root);
    EXPECT_EQ(root->Attributes, 0x20010u);
    EXPECT_EQ(root->Name, QStringLiteral("Disc 1"));
    EXPECT_EQ(root->Comment, QStringLiteral("first"));
    EXPECT_GT(root->Created, 0);
    EXPECT_EQ(root->Created, root->Accessed);
    const QList<PropertyLine> properties = SplitProperties(root->Properties);
    ASSERT_FALSE(properties.isEmpty());
    EXPECT_EQ(properties.front(), PropertyLine(QStringLiteral("PATH"), tree + QLatin1Char('/')));
    const auto stored = Catalogued(*database, scan.RootID());
    EXPECT_EQ(Paths(stored), (QStringList{QStringLiteral("pipe"), QStringLiteral("readme.txt"),
                                          QStringLiteral("sub"), QStringLiteral("sub/notes.nfo")}));
    EXPECT_EQ(stored.at(QStringLiteral("readme.txt")).AttachType, 'T');
    EXPECT_EQ(stored.at(QStringLiteral("sub/notes.nfo")).AttachType, 'T');
    EXPECT_EQ(stored.at(QStringLiteral("pipe")).AttachType, 0);
}

void SlowChain(const QString &, TQORBFile &file, TScanningParams &)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    file.AddProperty(QStringLiteral("Slow"), QStringLiteral("1"));
}

TEST(VolumeScan, StoppedScanKeepsWhatItWroteUntilDeleted)
{
    const QString tree = TestSupport::NewFolder(QStringLiteral("stopped"));
    constexpr int kFiles = 40; // four seconds of chain: longer than one refresh
    for (int i = 0; i < kFiles; ++i)
        WriteFile(tree + QStringLiteral("/f%1").arg(i), "x");
    auto database = NewCatalogue(QStringLiteral("stopped"));
    const QString file = database->FileName();

    ScanSettings settings;
    settings.FolderPath = tree;
    settings.Caption = QStringLiteral("Stopped");
    VolumeScan scan(*database, 0, SlowChain);
    std::vector<ScanProgress> seen;
    const bool completed = scan.Run(settings, [&](const ScanProgress &progress) {
        seen.push_back(progress);
        scan.Interrupt();
    });
    EXPECT_FALSE(completed);
    EXPECT_TRUE(scan.WasInterrupted());
    ASSERT_FALSE(seen.empty());
    EXPECT_GE(seen.front().ElapsedMs, VolumeScan::kRefreshMs);
    EXPECT_GT(seen.front().Scanned, 2);
    EXPECT_TRUE(seen.front().Path.startsWith(tree + QLatin1Char('/')));
    EXPECT_TRUE(scan.Snapshot().Waiting);

    database->Close();
    ASSERT_TRUE(database->Open(file));
    const auto stored = Catalogued(*database, scan.RootID());
    EXPECT_GT(stored.size(), 0u);
    EXPECT_LT(stored.size(), std::size_t(kFiles));
    for (const auto &[path, entry] : stored)
        EXPECT_EQ(entry.Properties, QStringLiteral("Slow=1")) << path.toStdString();

    VolumeScan::DeleteUnfinished(*database, scan.RootID());
    database->Close();
    ASSERT_TRUE(database->Open(file));
    EXPECT_EQ(DumpRows(*database).size(), 1); // the root row alone
}

} // namespace

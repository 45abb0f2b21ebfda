#include "ScanFixture.h"
#include "support/TestSupport.h"

#include "entry/PropertyList.h"
#include "scanning/chain/FileInfoChain.h"
#include "scanning/engine/Rescan.h"
#include "scanning/engine/VolumeScan.h"

#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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
    RunControl control;
    EXPECT_TRUE(scan.Run(settings, control));
    EXPECT_EQ(scan.IncludeShown(), QString());
    EXPECT_FALSE(scan.TracksFound());
    EXPECT_EQ(scan.Params().RootPath, tree + QLatin1Char('/'));
    EXPECT_EQ(control.Read().Counter, 3 + 2 + 1 + 2);
    EXPECT_EQ(control.ThreadId(), 0); // the job has ended

    database->Close();
    ASSERT_TRUE(database->Open(file));
    FilePtr root = TQORBFile::Acquire(scan.RootID());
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
    constexpr int kFiles = 40; // four seconds of chain: time enough to stop it
    for (int i = 0; i < kFiles; ++i)
        WriteFile(tree + QStringLiteral("/f%1").arg(i), "x");
    auto database = NewCatalogue(QStringLiteral("stopped"));
    const QString file = database->FileName();

    ScanSettings settings;
    settings.FolderPath = tree;
    settings.Caption = QStringLiteral("Stopped");
    VolumeScan scan(*database, 0, SlowChain);
    // The display's side: it sees the walk on the scan's thread and stops it.
    RunControl control;
    RunProgress seen;
    long walkThread = 0;
    std::thread display([&] {
        while ((seen = control.Read()).Counter <= 3)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        walkThread = control.ThreadId();
        control.RequestStop();
    });
    const bool completed = scan.Run(settings, control);
    display.join();
    EXPECT_FALSE(completed);
    EXPECT_TRUE(scan.WasInterrupted());
    EXPECT_EQ(walkThread, static_cast<long>(gettid())); // the walk ran on the caller's thread
    EXPECT_GT(seen.ElapsedMs, 0);
    EXPECT_TRUE(seen.Path.startsWith(tree + QLatin1Char('/')));
    EXPECT_TRUE(control.Read().Stopping);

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

// The chain as it runs when the user stops the scan while the file is read: an
// archive is then listed up to its first member only.
void StoppingChain(const QString &fileName, TQORBFile &file, TScanningParams &params)
{
    params.Control->RequestStop();
    RunFileInfoChain(fileName, file, params);
}

// A ZIP made by zip of the files m0.txt ... m<count-1>.txt, dated seconds.
void MakeZip(const QString &archive, int count, std::int64_t seconds)
{
    const QString members = TestSupport::NewFolder(QStringLiteral("zip-members"));
    QStringList arguments{QStringLiteral("-q"), QStringLiteral("-j"), archive};
    for (int i = 0; i < count; ++i) {
        const QString member = members + QStringLiteral("/m%1.txt").arg(i);
        WriteFile(member, "member text");
        arguments << member;
    }
    QFile::remove(archive);
    ASSERT_EQ(TestSupport::Run(QStringLiteral("zip"), arguments), 0);
    SetFileTime(archive, seconds);
}

// The members stored below the archive, and whether its row has the size of the
// file on disk (a rescan then takes it as read, when the time agrees too).
struct ArchiveState {
    int members = 0;
    bool looksRead = false;
};

ArchiveState StoredArchive(TQORBDatabase &database, std::int32_t rootId, const QString &tree, const QString &name)
{
    const auto stored = Catalogued(database, rootId);
    ArchiveState state;
    for (const auto &[path, entry] : stored)
        state.members += path.startsWith(name + QLatin1Char('/')) ? 1 : 0;
    const auto row = stored.find(name);
    const QFileInfo disk(tree + QLatin1Char('/') + name);
    state.looksRead = row != stored.end() && row->second.FileSize == disk.size();
    return state;
}

// Stopped while an archive is listed, a scan or a rescan leaves the archive looking
// unread, and the next rescan lists it again whole: in a new volume, a changed
// archive, a new one.
TEST(VolumeScan, AnArchiveListedInPartIsListedAgainByTheNextRescan)
{
    const QString tree = TestSupport::NewFolder(QStringLiteral("stopped-archive"));
    MakeZip(tree + QStringLiteral("/a.zip"), 8, 1600000000);
    auto database = NewCatalogue(QStringLiteral("stopped-archive"));
    ScanSettings settings;
    settings.FolderPath = tree;
    settings.Caption = QStringLiteral("Disc");
    VolumeScan scan(*database, 0, StoppingChain);
    EXPECT_FALSE(scan.Run(settings));
    const std::int32_t rootId = scan.RootID();

    const struct {
        const char *what;
        const char *archive;
        int members;
    } cases[] = {{"stopped scan", "a.zip", 8}, {"changed archive", "a.zip", 9}, {"new archive", "b.zip", 5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QString::fromLatin1(c.archive);
        if (QLatin1String(c.what) != QLatin1String("stopped scan")) {
            MakeZip(tree + QLatin1Char('/') + name, c.members, 1700000000);
            EXPECT_FALSE(Rescan(*database, rootId, StoppingChain).Run(QString(), settings));
        }
        const ArchiveState stopped = StoredArchive(*database, rootId, tree, name);
        EXPECT_LT(stopped.members, c.members);
        EXPECT_FALSE(stopped.looksRead);
        EXPECT_TRUE(Rescan(*database, rootId, RunFileInfoChain).Run(QString(), settings));
        const ArchiveState rescanned = StoredArchive(*database, rootId, tree, name);
        EXPECT_EQ(rescanned.members, c.members);
        EXPECT_TRUE(rescanned.looksRead);
    }
}

} // namespace

// Totals kept by the catalogue follow what a scan and a rescan in the same process
// write (the window keeps one catalogue open across both).
TEST(VolumeScan, FolderTotalsFollowAScanAndARescan)
{
    const QString tree = TestSupport::NewFolder(QStringLiteral("totals-tree"));
    TestSupport::WriteFile(tree + QStringLiteral("/a.bin"), QByteArray(1000, 'a'));
    TestSupport::WriteFile(tree + QStringLiteral("/sub/b.bin"), QByteArray(200, 'b'));
    auto database = NewCatalogue(QStringLiteral("totals"));
    const auto total = [&](std::int32_t id) {
        const std::optional<FolderTotal> kept = database->FolderTotalOf(id);
        return kept ? std::pair{kept->bytes, kept->files} : std::pair<std::int64_t, std::int64_t>{-1, -1};
    };
    EXPECT_EQ(total(0), (std::pair<std::int64_t, std::int64_t>{0, 0})); // read, and kept, before the scan
    ScanSettings settings;
    settings.FolderPath = tree;
    settings.Caption = QStringLiteral("Disc");
    VolumeScan scan(*database, 0, RunFileInfoChain);
    ASSERT_TRUE(scan.Run(settings));
    EXPECT_EQ(total(scan.RootID()), (std::pair<std::int64_t, std::int64_t>{1200, 2}));

    TestSupport::WriteFile(tree + QStringLiteral("/sub/c.bin"), QByteArray(30, 'c'));
    ASSERT_TRUE(Rescan(*database, scan.RootID(), RunFileInfoChain).Run(QString(), settings));
    EXPECT_EQ(total(scan.RootID()), (std::pair<std::int64_t, std::int64_t>{1230, 3}));
    ASSERT_TRUE(QFile::remove(tree + QStringLiteral("/a.bin")));
    ASSERT_TRUE(Rescan(*database, scan.RootID(), RunFileInfoChain).Run(QString(), settings));
    EXPECT_EQ(total(0), (std::pair<std::int64_t, std::int64_t>{230, 2}));
}

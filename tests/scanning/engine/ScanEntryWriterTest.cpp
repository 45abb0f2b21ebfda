/*
 * Scans one folder tree twice, each time into a new catalogue with another write mode, and expects
 * both to hold the same rows. ScanWith pins the tree's times, scans, adds one hand-made record and
 * returns a text dump, which the test compares. The two runs must share tree and pinned time,
 * because the times are part of the dump.
 */
#include "ScanFixture.h"
#include "support/TestSupport.h"

#include "scanning/engine/FolderScanner.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorbis;

using namespace ScanFixture;
using TestSupport::WriteFile;

namespace {

// Covers names and kinds that are easy to store wrongly: hidden, non-ASCII, read-only, empty
// folder, link and pipe.
QString AwkwardTree()
{
    const QString root = TestSupport::NewFolder(QStringLiteral("awkward"));
    WriteFile(root + QStringLiteral("/.profile"), "x");
    WriteFile(root + QStringLiteral("/Ünïcödé ñame.txt"), QByteArray(3000, 'u'));
    WriteFile(root + QStringLiteral("/a/b/c/deep.bin"), QByteArray(5, 0));
    WriteFile(root + QStringLiteral("/a/readonly"), "r");
    ::chmod(QFile::encodeName(root + QStringLiteral("/a/readonly")).constData(), 0444);
    ::mkdir(QFile::encodeName(root + QStringLiteral("/empty")).constData(), 0755);
    ::symlink("a", QFile::encodeName(root + QStringLiteral("/to-a")).constData());
    ::mkfifo(QFile::encodeName(root + QStringLiteral("/a/pipe")).constData(), 0644);
    return root;
}

// Listing a folder moves its access time unless that lies after its modification
// time and in the future; so pinned, both scans find the same times.
void PinTimes(const QString &tree, std::int64_t seconds)
{
    const timespec times[2] = {{seconds + 3600, 0}, {seconds, 0}};
    QStringList paths = {tree};
    QDirIterator items(tree, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    // Every path is gathered before any is stamped, since the iteration itself lists folders and
    // could move access times already set.
    while (items.hasNext())
        paths << items.next();
    for (const QString &path : paths)
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

QStringList ScanWith(ScanEntryWriter::WriteMode mode, const QString &tree, std::int64_t pinnedTime)
{
    PinTimes(tree, pinnedTime);
    // A catalogue of its own per mode lets IDs start alike, so the dumps can be compared with
    // their IDs.
    auto database = NewCatalogue(mode == ScanEntryWriter::WriteMode::Direct ? QStringLiteral("direct")
                                                                        : QStringLiteral("protocol"));
    TScanningParams params;
    const std::int32_t rootId = PrepareWalk(*database, params, tree);
    params.Control->SetQuickMode(true);
    FolderScanner(params, nullptr, mode).ScanFolder(rootId, QString());

    // A record with every column filled, the name longer than the column.
    ScanEntryWriter writer(*database, mode);
    FilePtr full = TQORBFile::Acquire();
    full->ParentID = rootId;
    full->Attributes = 0x10021;
    full->Created = 40000.5;
    full->Modified = 40001.25;
    full->Accessed = 40002;
    full->FileSize = std::int64_t(1) << 40;
    // 134 characters, of which the first 130 take two bytes each in UTF-8.
    full->Name = QString(130, QChar(0x00E9)) + QStringLiteral("tail");
    full->Comment = QStringLiteral("a comment");
    full->AddProperty(QStringLiteral("Title"), QStringLiteral("A=B"));
    full->SetAttachSize(3);
    // The length is passed because the zero byte would otherwise end the data after one byte.
    full->AttachData = QByteArray("\x01\x00\x02", 3);
    full->AttachType = 'I';
    writer.InsertEntry(*full);
    database->Commit();
    return DumpRows(*database);
}

TEST(ScanEntryWriter, DirectWritesLeaveTheCatalogueAsTheProtocolDoes)
{
    const QString tree = AwkwardTree();
    const std::int64_t tomorrow = QDateTime::currentSecsSinceEpoch() + 86400;
    const QStringList protocol = ScanWith(ScanEntryWriter::WriteMode::Protocol, tree, tomorrow);
    const QStringList direct = ScanWith(ScanEntryWriter::WriteMode::Direct, tree, tomorrow);
    // The ten are .profile, the accented file, a, b, c, deep.bin, readonly, pipe, empty and to-a;
    // the link counts once, as it is not followed.
    EXPECT_EQ(protocol.size(), 1 + 1 + 10 + 1); // root row, scan root, the tree, the record
    EXPECT_EQ(direct.join(QLatin1Char('\n')).toStdString(), protocol.join(QLatin1Char('\n')).toStdString());
}

} // namespace

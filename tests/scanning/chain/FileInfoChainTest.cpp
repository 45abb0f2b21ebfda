/*
 * Runs the file information chain on real files and checks the properties and the unreadable mark
 * it leaves, along with the two decisions beside it, CheckFileReadable and WantsTextCache.
 * RunChain gives the chain a fresh file object with chosen attributes and returns its properties.
 * The text cache cases use made-up paths and set only a size. One TScanningParams serves several
 * calls in a test, so a switch or stop request set on it holds for the later calls.
 */
#include "entry/PropertyList.h"
#include "scanning/chain/FileInfoChain.h"
#include "support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace quorbis;

namespace {

const QByteArray kPage = "<html><head><title>Page</title></head></html>";

// A 128-byte ID3v1 tag with the title only.
QByteArray TitleTag(const QByteArray &title)
{
    // The marker, 124 bytes of title with zero padding, and one genre byte make 3 + 124 + 1 = 128.
    // The genre 0xFF means none, so no genre is expected beside the title.
    return "TAG" + title.leftJustified(124, '\0') + '\xFF';
}

QString RunChain(const QString &path, TScanningParams &params, std::uint32_t attributes = faArchive)
{
    FilePtr file = TQORBFile::Acquire(1);
    file->Attributes = attributes;
    RunFileInfoChain(path, *file, params);
    return file->Properties;
}

TEST(FileInfoChainTest, SwitchesGateTheirExtractors)
{
    const QString folder = TestSupport::NewFolder(QStringLiteral("chain"));
    TestSupport::WriteFile(folder + QStringLiteral("/page.htm"), kPage);
    TestSupport::WriteFile(folder + QStringLiteral("/song.mp3"), TitleTag("Song"));
    TScanningParams params;
    EXPECT_EQ(RunChain(folder + QStringLiteral("/page.htm"), params), QStringLiteral("Title=Page"));
    // ID3v1.1 is told by a zero byte followed by a non-zero track number at the end of the comment
    // field. Here both bytes are zero padding, hence 1.0 and no track.
    EXPECT_EQ(RunChain(folder + QStringLiteral("/song.mp3"), params), QStringLiteral("Title=Song\r\nVersion=1.0"));
    params.ScanHypertext = false;
    params.ScanAudio = false;
    EXPECT_EQ(RunChain(folder + QStringLiteral("/page.htm"), params), QString());
    EXPECT_EQ(RunChain(folder + QStringLiteral("/song.mp3"), params), QString());
}

TEST(FileInfoChainTest, UnreadableFilesGetNothing)
{
    const QString folder = TestSupport::NewFolder(QStringLiteral("chain-unreadable"));
    const QString page = folder + QStringLiteral("/page.htm");
    TestSupport::WriteFile(page, kPage);
    TScanningParams params;
    EXPECT_EQ(RunChain(page, params, faArchive | faUnreadable), QString());

    // With the read-through check on, a readable file passes and an unopenable one is marked.
    params.Removable = true;
    FilePtr file = TQORBFile::Acquire(1);
    RunFileInfoChain(page, *file, params);
    EXPECT_EQ(file->Attributes & faUnreadable, 0u);
    EXPECT_EQ(file->Properties, QStringLiteral("Title=Page"));

    // With no writer, a plain blocking open of a FIFO for reading would hang, so the check has to
    // mark it without waiting.
    const QString fifo = folder + QStringLiteral("/pipe.htm");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    FilePtr pipe = TQORBFile::Acquire(2);
    RunFileInfoChain(fifo, *pipe, params);
    EXPECT_NE(pipe->Attributes & faUnreadable, 0u);
    EXPECT_TRUE(pipe->Properties.isEmpty());
}

TEST(FileInfoChainTest, ReadThroughCheckSizes)
{
    const QString folder = TestSupport::NewFolder(QStringLiteral("readable"));
    TScanningParams params;
    for (const qsizetype size : {0, 1, 8192, 8193, 100000}) {
        const QString path = folder + QStringLiteral("/f%1").arg(size);
        TestSupport::WriteFile(path, QByteArray(size, 'x'));
        FilePtr file = TQORBFile::Acquire(1);
        CheckFileReadable(path, *file, params);
        EXPECT_EQ(file->Attributes & faUnreadable, 0u) << size;
    }
    // A stop request leaves bytes unread: the file counts as unreadable.
    params.Control->RequestStop();
    FilePtr file = TQORBFile::Acquire(1);
    CheckFileReadable(folder + QStringLiteral("/f100000"), *file, params);
    EXPECT_NE(file->Attributes & faUnreadable, 0u);
}

TEST(FileInfoChainTest, TextCacheChoice)
{
    // Masks ignore case and are matched against the name without its folder. A matching file of
    // 4096 bytes is refused unless cut is set, and cut does not help a name that fits no mask, as
    // readme.doc shows.
    struct Case {
        const char *name;
        std::int64_t size;
        bool cut;
        bool wanted;
    } cases[] = {
        {"/a/Readme.TXT", 100, false, true}, {"/a/readme.txt", 4096, false, false}, {"/a/readme.txt", 4096, true, true},
        {"/a/readme.doc", 10, true, false},  {"/txt/file_id.diz", 10, false, true},
    };
    TScanningParams params;
    params.CacheMasks = {QStringLiteral("*.txt"), QStringLiteral("file_id.diz")};
    for (const Case &c : cases) {
        FilePtr file = TQORBFile::Acquire(1);
        file->FileSize = c.size;
        params.CacheLimitCut = c.cut;
        EXPECT_EQ(WantsTextCache(QString::fromLatin1(c.name), *file, params), c.wanted) << c.name;
    }
    params.CacheMasks.clear();
    EXPECT_FALSE(WantsTextCache(QStringLiteral("/a/readme.txt"), *TQORBFile::Acquire(1), params));
}

} // namespace

/*
 * Tests the text cache maker in two ways: through the whole scanning chain, where masks and the
 * size limit decide whether a file is stored, and by direct calls on paths that cannot be read in
 * full or opened. The checks look at the attachment kind as well as its data or size, because an
 * empty file is stored as text of zero bytes, which the size alone cannot tell from no attachment.
 */
#include "scanning/attach/CacheTextFile.h"
#include "scanning/chain/FileInfoChain.h"
#include "support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace quorbis;

namespace {

// Runs the scanner's chain with only the text cache switched on: the masks and the
// size rule decide whether the maker runs.
FilePtr CacheThroughChain(const QString &path, TScanningParams &params)
{
    // Every other kind of scan and cache is off, so an attachment found afterwards can be put down
    // to the text cache.
    params.ScanArchives = params.ScanAudio = params.ScanImages = params.ScanHypertext = false;
    params.ScanExecutives = params.ScanAdobePDF = params.ScanDocuments = params.ScanAudiodisk = false;
    params.CacheImages = params.CacheAudio = false;
    params.CacheText = true;
    FilePtr entry = TQORBFile::Acquire(1);
    // The entry starts without a size, so it is set before the chain runs; the limit is 4096 bytes
    // in the cases below.
    entry->FileSize = QFile(path).size();
    RunFileInfoChain(path, *entry, params);
    return entry;
}

TEST(CacheTextFileTest, LimitCutAndMasksDecideWhatIsStored)
{
    const QString folder = TestSupport::NewFolder(QStringLiteral("text"));
    QByteArray big(10000, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i % 251); // every byte value, CR and LF among them: stored as is
    TestSupport::WriteFile(folder + QStringLiteral("/big.txt"), big);
    TestSupport::WriteFile(folder + QStringLiteral("/small.txt"), QByteArray("line\r\nnext\n\xE9t\xE9"));
    TestSupport::WriteFile(folder + QStringLiteral("/empty.txt"), {});

    // With a limit of 4096, the 10000 bytes of big.txt are stored as their first 4096 when cutting
    // is allowed and not at all otherwise. One matching mask is enough and case is ignored, so
    // SMALL.* takes small.txt, while an empty mask list takes nothing.
    struct Case {
        const char *name;
        QStringList masks;
        bool cut;
        char kind;
        QByteArray bytes;
    } const cases[] = {
        {"big.txt", {QStringLiteral("*.txt")}, true, atText, big.first(4096)},
        {"big.txt", {QStringLiteral("*.txt")}, false, atNone, {}},
        {"small.txt", {QStringLiteral("*.doc"), QStringLiteral("SMALL.*")}, false, atText, QByteArray("line\r\nnext\n\xE9t\xE9")},
        {"small.txt", {QStringLiteral("*.doc")}, true, atNone, {}},
        {"small.txt", {}, true, atNone, {}},
        {"empty.txt", {QStringLiteral("*")}, false, atText, {}},
    };
    for (const Case &c : cases) {
        TScanningParams params;
        params.CacheMasks = c.masks;
        params.CacheLimitCut = c.cut;
        params.CacheLimit = 4 * 1024;
        const FilePtr entry = CacheThroughChain(folder + QLatin1Char('/') + QLatin1String(c.name), params);
        EXPECT_EQ(entry->AttachType, c.kind) << c.name << " cut " << c.cut;
        EXPECT_EQ(entry->AttachData, c.bytes) << c.name << " cut " << c.cut;
    }
}

TEST(CacheTextFileTest, ReadFailureLeavesNoAttachment)
{
    // sysfs reports 4096 bytes for a file that holds a few dozen: the read comes short.
    const QString shortFile = QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled");
    // QFile gives size 0 for a missing file, so systems without this sysfs entry are skipped too.
    if (QFile(shortFile).size() <= 100)
        GTEST_SKIP() << "no sysfs file whose size exceeds its content";
    TScanningParams params;
    params.CacheLimit = 4096;
    FilePtr entry = TQORBFile::Acquire(1);
    // A new entry has no attachment, so without this one the checks would pass even if the failed
    // read cleared nothing.
    entry->SetAttachSize(10); // an earlier maker's attachment
    entry->AttachType = atImage;
    CacheTextFile(shortFile, *entry, params);
    EXPECT_EQ(entry->AttachType, atNone);
    EXPECT_EQ(entry->AttachSize(), 0);
}

TEST(CacheTextFileTest, FileThatCannotBeOpenedIsLeftAlone)
{
    const QString folder = TestSupport::NewFolder(QStringLiteral("text-missing"));
    TScanningParams params;
    for (const QString &path : {folder + QStringLiteral("/missing.txt"), folder}) {
        FilePtr entry = TQORBFile::Acquire(1);
        CacheTextFile(path, *entry, params);
        EXPECT_EQ(entry->AttachType, atNone) << path.toStdString();
        EXPECT_EQ(entry->AttachSize(), 0);
    }
}

} // namespace

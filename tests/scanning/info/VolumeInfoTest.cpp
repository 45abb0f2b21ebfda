/*
 * Checks what ReadVolumeInfo writes into a root entry, for a folder that exists and for one that
 * does not, and how VolumeSerialText shortens a file system's id to eight hex digits. The expected
 * file system comes from QStorageInfo for the same folder, so the test does not depend on the disk
 * it runs on.
 */
#include "InfoTestUtil.h"
#include "scanning/info/FileInfoReaders.h"
#include "scanning/info/VolumeSerial.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QStorageInfo>
#include <gtest/gtest.h>

using namespace quorbis;

namespace {

TEST(VolumeInfoTest, RootEntryOfAFolder)
{
    const QString folder = TestSupport::NewFolder(QStringLiteral("volume"));
    FilePtr root = TQORBFile::Acquire(1);
    // Cleared first, so that the attributes checked below come from the reader alone.
    root->Attributes = 0;
    ReadVolumeInfo(folder, *root);
    EXPECT_EQ(root->Attributes, 0x20010u);
    const QList<PropertyLine> lines = SplitProperties(root->Properties);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), PropertyLine(QStringLiteral("PATH"), folder + QLatin1Char('/')));
    EXPECT_EQ(InfoTest::Value(lines, QStringLiteral("File system")), QString::fromUtf8(QStorageInfo(folder).fileSystemType()));
    const QString id = InfoTest::Value(lines, QStringLiteral("ID"));
    // Not every file system has an id, so the form is checked only when the line is there.
    if (id != QStringLiteral("<none>")) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}$")).match(id).hasMatch()) << id.toStdString();
    }

    // A folder that is gone: "PATH" alone, already ending with "/".
    FilePtr gone = TQORBFile::Acquire(2);
    ReadVolumeInfo(folder + QStringLiteral("/missing/"), *gone);
    // The whole text is compared, which shows that no second slash and no other property was
    // added.
    EXPECT_EQ(gone->Properties, QStringLiteral("PATH=") + folder + QStringLiteral("/missing/"));
}

TEST(VolumeInfoTest, SerialIsTheLowThirtyTwoBits)
{
    // Dashes are dropped, the last eight digits are kept in upper case, and short ids are filled
    // with zeros on the left, so "12-34" becomes 00001234.
    const std::pair<const char *, const char *> cases[] = {
        {"ABCD-1234", "ABCD1234"},
        {"0123456789abcdef", "89ABCDEF"},
        {"3e6be9de-8139-4b18-9b6d-0f1a2b3c4d5e", "2B3C4D5E"},
        {"12-34", "00001234"},
        {"", ""},
    };
    for (const auto &[id, serial] : cases)
        EXPECT_EQ(VolumeSerialText(QString::fromLatin1(id)), QString::fromLatin1(serial)) << id;
}

} // namespace

#include "scanning/SourceFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

TEST(SourceFileTest, OpensRegularFilesOnlyAndReadsExactly)
{
    const QString folder = TestSupport::NewFolder(QStringLiteral("source"));
    const QString plain = folder + QStringLiteral("/plain.bin");
    TestSupport::WriteFile(plain, QByteArray("0123456789"));
    TSourceFile file(plain);
    ASSERT_TRUE(file.IsOpen());
    char buffer[8] = {};
    EXPECT_TRUE(file.ReadExact(buffer, 8));
    EXPECT_FALSE(file.ReadExact(buffer, 8)); // only two bytes left
    EXPECT_EQ(file.MapAll(), QByteArrayView("0123456789"));

    const QString fifo = folder + QStringLiteral("/pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(TSourceFile(fifo).IsOpen()); // would block without a writer
    EXPECT_FALSE(TSourceFile(folder).IsOpen());
    EXPECT_FALSE(TSourceFile(folder + QStringLiteral("/missing")).IsOpen());
}

} // namespace

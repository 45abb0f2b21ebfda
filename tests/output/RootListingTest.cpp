// The root listing of a cover: names, totals, order, progress and cancel.

#include "catalogue/QORBDatabase.h"
#include "output/RootListing.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace quorbis;

namespace {

class RootListingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString fileName = TestSupport::NewFolder(QStringLiteral("root-listing")) + QStringLiteral("/c.qrb");
        ASSERT_TRUE(TQORBDatabase::CreateDatabase(fileName));
        ASSERT_TRUE(m_db.Open(fileName));
    }

    // The row is created under its parent first and its fields are written afterwards, so the
    // returned ID can serve as the parent of a later Add.
    std::int32_t Add(std::int32_t parent, const char *name, std::uint32_t attributes, std::int64_t size = 0)
    {
        FilePtr file = TQORBFile::Acquire(m_db.CreateEntry(parent));
        file->Name = QString::fromUtf8(name);
        file->Attributes = attributes;
        file->FileSize = size;
        m_db.WriteEntry(*file);
        return file->ID;
    }

    TQORBDatabase m_db;
};

TEST_F(RootListingTest, FoldersTotalledAndUpperCaseFirstThenFilesLowerCase)
{
    // Music holds 1000 + 3000 = 4000 bytes over two levels, which must show as 4 KB. Sizes round
    // up: 1 byte gives 1 KB, 2048 bytes give exactly 2 KB and 0 stays 0.
    const std::int32_t cd = Add(0, "CD", faDirectory);
    const std::int32_t music = Add(cd, "Music", faDirectory);
    Add(music, "a.mp3", faArchive, 1000);
    const std::int32_t deeper = Add(music, "Deeper", faDirectory);
    Add(deeper, "b.mp3", faArchive, 3000);
    Add(cd, "Readme.TXT", faArchive, 2048);
    Add(cd, "One.bin", faArchive, 1);
    Add(cd, "Zero.bin", faArchive, 0);
    Add(cd, "Empty", faDirectory);

    RunControl progress;
    RootListing listing;
    ASSERT_EQ(ComposeRootListing(m_db, cd, progress, listing), JobResult::Ok);
    // Folders and files are two groups, each ordered by name although the rows were added in
    // another order. The blank at the end is part of each text.
    const RootListing expected = {{QStringLiteral("EMPTY "), QStringLiteral("0 KB ")},
                                  {QStringLiteral("MUSIC "), QStringLiteral("4 KB ")},
                                  {QStringLiteral("one.bin "), QStringLiteral("1 KB ")},
                                  {QStringLiteral("readme.txt "), QStringLiteral("2 KB ")},
                                  {QStringLiteral("zero.bin "), QStringLiteral("0 KB ")}};
    EXPECT_EQ(listing, expected);
    // Only the entries below the top-level folders count, with paths from below them.
    const RunProgress seen = progress.Read();
    // The three are a.mp3, Deeper and b.mp3 below Music. The path starts after the top-level
    // folder, so it has no Music in it.
    EXPECT_EQ(seen.Counter, 3);
    EXPECT_EQ(seen.Path, QStringLiteral("\\Deeper\\b.mp3"));
}

TEST_F(RootListingTest, EmptyFolderAndCancel)
{
    const std::int32_t empty = Add(0, "E", faDirectory);
    RunControl progress;
    // A stale row goes in, so the check for an empty listing fails unless ComposeRootListing
    // clears what it was given.
    RootListing listing{{QStringLiteral("old "), QStringLiteral("1 KB ")}};
    EXPECT_EQ(ComposeRootListing(m_db, empty, progress, listing), JobResult::Ok);
    EXPECT_TRUE(listing.empty());

    const std::int32_t cd = Add(0, "CD", faDirectory);
    Add(Add(cd, "F", faDirectory), "x", faArchive, 5);
    // The stop is requested before the call, so the run must end as Cancelled and leave no partial
    // rows.
    progress.RequestStop();
    EXPECT_EQ(ComposeRootListing(m_db, cd, progress, listing), JobResult::Cancelled);
    EXPECT_TRUE(listing.empty());
}

} // namespace

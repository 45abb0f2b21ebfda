/*
 * Calls the filter on hand-made entries, with no disk or catalogue involved, and checks size, date
 * and name rules one at a time. Dates are day numbers whose fraction is the time of day, so
 * 45000.5 is noon. Each test keeps one parameter object, and later checks carry the settings made
 * before them.
 */
#include "scanning/engine/ScanFilters.h"

#include <gtest/gtest.h>

using namespace quorbis;

namespace {

constexpr DateTime kDay = 45000; // a midnight

// Creation and access are fixed far before kDay and differ from the modified time, so a filter on
// the wrong date shows.
DiskEntry FileOf(std::int64_t size, DateTime modified = kDay)
{
    DiskEntry entry;
    entry.Kind = DiskEntry::EntryKind::RegularFile;
    entry.Size = size;
    entry.Modified = modified;
    entry.Created = 1;
    entry.Accessed = 2;
    return entry;
}

TEST(ScanFilters, SizeBoundsCountWholeKilobytes)
{
    TScanningParams params;
    params.SizeMode = 1;
    params.SizeFrom = 1;
    params.SizeUpto = 2;
    const std::pair<std::int64_t, bool> cases[] = {
        {0, false}, {1023, false}, {1024, true}, {2048, true}, {2049, false},
    };
    for (const auto &[size, passes] : cases)
        EXPECT_EQ(PassesScanFilters(params, QStringLiteral("f"), FileOf(size)), passes) << size;

    // Mode 0 switches the size test off though the bounds still stand.
    params.SizeMode = 0;
    EXPECT_TRUE(PassesScanFilters(params, QStringLiteral("f"), FileOf(1023)));
    params.SizeMode = 1;
    params.SizeFrom = 0;
    // An upper bound of 0 sets no limit, so 2 to the 40th bytes pass.
    params.SizeUpto = 0;
    EXPECT_TRUE(PassesScanFilters(params, QStringLiteral("f"), FileOf(std::int64_t(1) << 40)));
}

TEST(ScanFilters, DateBoundsCoverWholeDays)
{
    TScanningParams params;
    params.DateMode = 2;
    params.DateUpto = kDay; // midnight: nothing later that day passes
    EXPECT_TRUE(PassesScanFilters(params, QStringLiteral("f"), FileOf(0, kDay)));
    EXPECT_FALSE(PassesScanFilters(params, QStringLiteral("f"), FileOf(0, kDay + 0.5)));
    params.DateUpto = kDay + 0.25; // rounded up to the end of the day
    // 45000.25 becomes 45001, so 45000.99 passes and 45001.01 fails.
    EXPECT_TRUE(PassesScanFilters(params, QStringLiteral("f"), FileOf(0, kDay + 0.99)));
    EXPECT_FALSE(PassesScanFilters(params, QStringLiteral("f"), FileOf(0, kDay + 1.01)));

    params.DateUpto = 0;
    params.DateFrom = kDay + 0.75; // counts from the start of its day
    // 45000.75 counts as 45000, so 45000.1 passes and 44999.9 fails.
    EXPECT_TRUE(PassesScanFilters(params, QStringLiteral("f"), FileOf(0, kDay + 0.1)));
    EXPECT_FALSE(PassesScanFilters(params, QStringLiteral("f"), FileOf(0, kDay - 0.1)));

    // The mode picks the date: creation 1 and access 2 lie before the bound.
    params.DateMode = 1;
    EXPECT_FALSE(PassesScanFilters(params, QStringLiteral("f"), FileOf(0, kDay)));
    params.DateMode = 3;
    EXPECT_FALSE(PassesScanFilters(params, QStringLiteral("f"), FileOf(0, kDay)));
    params.DateMode = 0;
    EXPECT_TRUE(PassesScanFilters(params, QStringLiteral("f"), FileOf(0, kDay - 10)));
}

TEST(ScanFilters, MasksAreTriedOnTheBareNameInOrder)
{
    TScanningParams params;
    params.IncludeMasks = {QStringLiteral("*.txt")};
    params.ExcludeMasks = {QStringLiteral("secret*")};
    EXPECT_TRUE(PassesScanFilters(params, QStringLiteral("Notes.TXT"), FileOf(0)));
    EXPECT_FALSE(PassesScanFilters(params, QStringLiteral("notes.doc"), FileOf(0)));
    // It matches the include mask too; the exclude mask wins.
    EXPECT_FALSE(PassesScanFilters(params, QStringLiteral("secret.txt"), FileOf(0)));
}

} // namespace

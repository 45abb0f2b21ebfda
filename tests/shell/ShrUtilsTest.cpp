/*
 * Pins the conversions and text formats the shell builds on: foreign time stamps to DateTime,
 * extension keys, wildcard masks, size and duration texts, the program version and the free space
 * test. The tests share no fixture. The one state that crosses their borders is Qt's default
 * locale, which the size test changes and sets to C at its end. Dos() builds packed input for the
 * time test, and the other inputs are literals.
 */
#include "shell/ShrUtils.h"

#include <QLocale>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace quorbis;

namespace {

// Packs a date and time into the 32-bit DOS layout: the year from 1980 in the top 7 bits, then
// month, day, hour, minute and half seconds. Odd seconds lose one, so round trips need an even
// value such as 58, stored as 29.
std::uint32_t Dos(int y, int mo, int d, int h, int mi, int s)
{
    return (static_cast<std::uint32_t>(y - 1980) << 25) | (mo << 21) | (d << 16) | (h << 11)
           | (mi << 5) | (s / 2);
}

TEST(ShrUtilsTest, TimeConversions)
{
    // Zero has month 0 and day 0, which is no date, so 0.0 comes back as the "no time" value.
    EXPECT_EQ(DosDateTimeToDateTime(0), 0.0);
    DateTime expected = 0;
    ASSERT_TRUE(TryEncodeDateTime(2001, 12, 31, 23, 59, 58, 0, expected));
    EXPECT_DOUBLE_EQ(DosDateTimeToDateTime(Dos(2001, 12, 31, 23, 59, 58)), expected);
    EXPECT_EQ(DosDateTimeToDateTime(Dos(2001, 2, 30, 0, 0, 0)), 0.0); // 30 February
    // The five-bit hour field can hold 24, so the range has to be checked after unpacking.
    EXPECT_EQ(DosDateTimeToDateTime(Dos(2001, 1, 1, 24, 0, 0)), 0.0);
    // This tick count is 1 January 1970 counted in 100 ns steps from 1601; DateTime counts days
    // from 30 December 1899, which makes it day 25569.
    EXPECT_DOUBLE_EQ(FileTimeToDateTime(116444736000000000ULL), 25569.0);
    EXPECT_EQ(FileTimeToDateTime(0), 0.0);
    EXPECT_DOUBLE_EQ(UnixTimeToDateTime(86400), 25570.0);
    // A Unix time of 0 is taken as "not set" and gives 0.0, not the 25569.0 that the arithmetic
    // alone would give.
    EXPECT_EQ(UnixTimeToDateTime(0), 0.0);
    EXPECT_EQ(DateTimeToQDateTime(expected).toString(Qt::ISODate),
              QStringLiteral("2001-12-31T23:59:58Z"));
}

TEST(ShrUtilsTest, ExtensionKey)
{
    EXPECT_EQ(ExtensionKey(QStringLiteral("archive.tar.GZ")), QStringLiteral("<gz>"));
    EXPECT_EQ(ExtensionKey(QStringLiteral("Song.MP3")), QStringLiteral("<mp3>"));
    EXPECT_EQ(ExtensionKey(QStringLiteral("README")), QStringLiteral("<>"));
    // The dot belongs to the folder, so the search for an extension must not reach past the last
    // slash.
    EXPECT_EQ(ExtensionKey(QStringLiteral("/a.b/README")), QStringLiteral("<>"));
}

TEST(ShrUtilsTest, MatchMaskCases)
{
    // Less obvious rules: "*.*" demands a real dot, "a*" accepts nothing after the a but "x**"
    // does not, and a semicolon does not separate masks here.
    const struct { const char *name, *mask; bool match; } cases[] = {
        {"Readme.TXT", "*.txt", true}, {"abc", "a?c", true}, {"abc", "a?", false},
        {"", "*", true}, {"a", "a*", true}, {"x", "x**", false}, {"abc", "*.*", false},
        {"a.b", "*.*", true}, {"", "", true}, {"a", "", false}, {"abcdef.txt", "abc*", true},
        {"xabc.txt", "abc*", false}, {"ÄBC", "äbc", true}, {"a.txt", "*.txt;*.doc", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MatchMask(QString::fromUtf8(c.name), QString::fromUtf8(c.mask)), c.match)
            << c.name << " vs " << c.mask;
}

TEST(ShrUtilsTest, MatchesMasksTrimsNameAndMasks)
{
    const QStringList masks{QStringLiteral(" *.doc"), QStringLiteral("*.TXT ")};
    EXPECT_TRUE(MatchesMasks(QStringLiteral(" a.txt "), masks));
    EXPECT_FALSE(MatchesMasks(QStringLiteral("a.txt"), {}));
    EXPECT_FALSE(MatchesMasks(QStringLiteral("a.pdf"), masks));
}

TEST(ShrUtilsTest, SizeTexts)
{
    // The decimal mark and the unit names follow the default locale, so it is fixed before the
    // texts are compared.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(DigitGroups(1234567), QStringLiteral("1 234 567"));
    EXPECT_EQ(DigitGroups(123), QStringLiteral("123"));
    EXPECT_EQ(FormatBytes(0), QStringLiteral("0 bytes"));
    EXPECT_EQ(FormatBytes(1000), QStringLiteral("1 000 bytes"));
    // The unit is chosen before rounding: 1048575 / 1024 is 1023.999, shown as 1024.0 KB, and one
    // byte more switches to MB.
    EXPECT_EQ(FormatKBMB(1048575), QStringLiteral("1024.0 KB"));
    EXPECT_EQ(FormatKBMB(1048576), QStringLiteral("1.0 MB"));
    EXPECT_EQ(FormatKB(0), QStringLiteral("0 KB"));
    // A started kilobyte counts as a whole one.
    EXPECT_EQ(FormatKB(1), QStringLiteral("1 KB"));
    EXPECT_EQ(FormatKB(5368709120LL), QStringLiteral("5 242 880 KB"));
    EXPECT_EQ(FormatElapsed(999), QStringLiteral("0:00:00"));
    EXPECT_EQ(FormatElapsed(3723000), QStringLiteral("1:02:03"));
    // 90,000,000 ms are 25 hours; hours run on past a day.
    EXPECT_EQ(FormatElapsed(90000000), QStringLiteral("25:00:00"));
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(FormatKBMB(1048576), QStringLiteral("1,0 MB"));
    // A Russian interface names its units in Russian.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(FormatKBMB(1048576), QStringLiteral("1,0 МБ"));
    EXPECT_EQ(FormatKB(5368709120LL), QStringLiteral("5 242 880 КБ"));
    EXPECT_EQ(FormatBytes(1000), QStringLiteral("1 000 байт"));
    QLocale::setDefault(QLocale::c());
}

TEST(ShrUtilsTest, VersionAndFreeSpace)
{
    EXPECT_TRUE(GetProgramVersion().contains(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))));
    EXPECT_TRUE(HasFreeSpace(QStringLiteral("/tmp"), 0));
    // The 2^40 asked for must exceed what /tmp has free for this to hold.
    EXPECT_FALSE(HasFreeSpace(QStringLiteral("/tmp"), std::int64_t(1) << 40));
    EXPECT_FALSE(HasFreeSpace(QStringLiteral("/no/such/volume/here"), 0));
}

} // namespace

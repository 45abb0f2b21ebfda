/*
 * Checks two functions on mask text through tables of input and expected result: one splits a
 * field into single masks, the other rewrites an include field into its normal form. A failed row
 * prints its input and the loop goes on to the next.
 */
#include "scanning/engine/MaskList.h"

#include <gtest/gtest.h>

using namespace quorbis;

namespace {

struct SplitCase {
    const char *field;
    QStringList masks;
};

TEST(MaskList, SplitsAtCommasAndBlanksOutsideQuotes)
{
    // A trailing comma opens an empty mask, but not when a blank follows: "a," gives two masks,
    // "a, " gives one.
    const SplitCase cases[] = {
        {"", {}},
        {"   ", {}},
        {"*.txt, *.doc", {QStringLiteral("*.txt"), QStringLiteral("*.doc")}},
        {"*.txt;*.doc", {QStringLiteral("*.txt;*.doc")}},
        {"  a b\tc", {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {"a , b", {QStringLiteral("a"), QStringLiteral("b")}},
        {"a,,b", {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {"a,", {QStringLiteral("a"), QString()}},
        {"a, ", {QStringLiteral("a")}},
        {",a", {QString(), QStringLiteral("a")}},
        {"\"my file, 1.txt\" b", {QStringLiteral("my file, 1.txt"), QStringLiteral("b")}},
        {"\"say \"\"hi\"\"\"", {QStringLiteral("say \"hi\"")}},
        {"\"open end", {QStringLiteral("open end")}},
    };
    for (const SplitCase &c : cases)
        EXPECT_EQ(SplitMaskList(QString::fromUtf8(c.field)), c.masks) << c.field;
}

TEST(MaskList, NormalisesTheIncludeField)
{
    // Only the last mask gains a star: "a, b" becomes "a, b*".
    const std::pair<const char *, const char *> cases[] = {
        {"report", "report*"}, {"*", ""},         {"*.*", ""},     {" *.* ", ""},
        {"", ""},              {"*.txt", "*.txt"}, {"a?c", "a?c"}, {"a, b", "a, b*"},
    };
    for (const auto &[field, shown] : cases)
        EXPECT_EQ(NormaliseIncludeMasks(QString::fromUtf8(field)), QString::fromUtf8(shown)) << field;
}

} // namespace

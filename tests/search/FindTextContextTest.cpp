#include "search/FindTextContext.h"

#include <gtest/gtest.h>

using namespace quorbis;

namespace {

struct TextCase {
    const char *text;
    const char *pattern;
    bool matchCase;
    bool wholeWord;
    bool found;
    const char *excerpt; // checked when found
};

class FindTextContextCases : public ::testing::TestWithParam<TextCase> {};

TEST_P(FindTextContextCases, FindsAndCuts)
{
    const TextCase &c = GetParam();
    QString excerpt = QStringLiteral("untouched");
    const QByteArray text(c.text);
    EXPECT_EQ(FindTextContext(text, QString::fromUtf8(c.pattern), c.matchCase, c.wholeWord, excerpt),
              c.found);
    EXPECT_EQ(excerpt, QString::fromUtf8(c.found ? c.excerpt : "untouched"));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FindTextContextCases,
    ::testing::Values(
        TextCase{"a black cat", "CAT", false, false, true, "a black cat"},
        TextCase{"a black cat", "CAT", true, false, false, ""},
        TextCase{"Das KÄTZCHEN", "kätzchen", false, false, true, "Das KÄTZCHEN"},
        TextCase{"большой КОТ", "кот", false, false, true, "большой КОТ"},
        TextCase{"большой КОТ", "кот", true, false, false, ""},
        // Whole word: only ASCII letters and digits make words.
        TextCase{"concatenate", "cat", false, true, false, ""},
        TextCase{"two cats", "cat", false, true, false, ""},
        TextCase{"cats and a cat, too", "cat", false, true, true, "cats and a cat, too"},
        TextCase{"the last word is cat", "cat", false, true, true, "the last word is cat"},
        TextCase{"cat first", "cat", false, true, true, "cat first"},
        TextCase{"café au lait", "caf", false, true, true, "café au lait"},
        TextCase{"a2cat", "cat", false, true, false, ""},
        TextCase{"concatenate", "cat", false, false, true, "concatenate"},
        // A pattern that begins with a blank stands only at the very start.
        TextCase{"a, cat", " cat", false, true, false, ""},
        TextCase{" cat here", " cat", false, true, true, "cat here"},
        // Line breaks become blanks; the ends are trimmed; a NUL ends the excerpt.
        TextCase{"\r\nfirst\r\nneedle\nlast\n", "needle", false, false, true, "first  needle last"},
        TextCase{"", "x", false, false, false, ""}));

TEST(FindTextContext, NulEndsTheExcerptButNotTheSearch)
{
    QString excerpt;
    const QByteArray text("head\0tail needle", 16);
    ASSERT_TRUE(FindTextContext(text, QStringLiteral("needle"), false, false, excerpt));
    EXPECT_EQ(excerpt, QStringLiteral("head"));
}

TEST(FindTextContext, ExcerptKeepsSixtyCharactersEachSide)
{
    // Two-byte characters around the hit: the reach counts characters, not bytes.
    const QString before = QString(100, QChar(0xE9));
    const QString after = QString(100, QChar(0x0416));
    const QByteArray text = (before + QStringLiteral("needle") + after).toUtf8();
    QString excerpt;
    ASSERT_TRUE(FindTextContext(text, QStringLiteral("needle"), false, false, excerpt));
    EXPECT_EQ(excerpt, before.left(60) + QStringLiteral("needle") + after.left(60));

    // Less where the text begins or ends sooner.
    ASSERT_TRUE(FindTextContext("ab needle cd", QStringLiteral("needle"), false, false, excerpt));
    EXPECT_EQ(excerpt, QStringLiteral("ab needle cd"));
}

TEST(FindTextContext, EmptyPatternOrTruncatedTextNeverFails)
{
    QString excerpt;
    EXPECT_FALSE(FindTextContext("text", QString(), false, false, excerpt));
    // A cached text cut inside a character still finds what precedes the cut.
    QByteArray cut = QStringLiteral("needle é").toUtf8();
    cut.chop(1);
    EXPECT_TRUE(FindTextContext(cut, QStringLiteral("needle"), false, true, excerpt));
}

} // namespace

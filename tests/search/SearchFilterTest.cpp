// The name test on UTF-8 bytes (ASCII names against ASCII masks matched without
// decoding) against the mask test on decoded names, over many generated names and
// masks: both must agree on every pair.

#include "search/SearchFilter.h"
#include "shell/ShrUtils.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace quorbis;

namespace {

QString Pick(QRandomGenerator &random, const QStringList &pieces, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += pieces.at(static_cast<qsizetype>(random.bounded(static_cast<int>(pieces.size()))));
    return text;
}

TEST(SearchFilterTest, NameBytesAgreeWithTheMaskTestOnDecodedNames)
{
    // Letters of both cases, the wildcards' own characters in names, blanks and
    // controls at the ends, and characters outside ASCII that fold onto ASCII ones.
    const QStringList nameParts = {QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("B"),
                                   QStringLiteral("."), QStringLiteral("*"), QStringLiteral("?"), QStringLiteral(" "),
                                   QStringLiteral("\t"), QStringLiteral("k"), QStringLiteral("\u212A"), QStringLiteral("s"),
                                   QStringLiteral("\u017F"), QStringLiteral("ä"), QStringLiteral("Ä"), QStringLiteral("1")};
    const QStringList maskParts = {QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("."), QStringLiteral("*"),
                                   QStringLiteral("**"), QStringLiteral("?"), QStringLiteral(" "), QStringLiteral("K"),
                                   QStringLiteral("S"), QStringLiteral("1")};
    const QStringList wideMaskParts = maskParts + QStringList{QStringLiteral("ä"), QStringLiteral("\u212A")};
    QRandomGenerator random(7);
    int matched = 0;
    for (int round = 0; round < 400; ++round) {
        TSearchingParams params;
        const QStringList &parts = round % 4 == 0 ? wideMaskParts : maskParts;
        for (int i = 0; i < 1 + static_cast<int>(random.bounded(2)); ++i)
            params.IncludeMasks << Pick(random, parts, 1 + static_cast<int>(random.bounded(5)));
        if (round % 3 == 0)
            params.ExcludeMasks << Pick(random, parts, 1 + static_cast<int>(random.bounded(4)));
        const SearchFilter filter(params);
        for (int n = 0; n < 200; ++n) {
            const QString name = Pick(random, nameParts, static_cast<int>(random.bounded(8)));
            const QByteArray bytes = name.toUtf8();
            const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0; });
            bool expected = params.IncludeMasks.isEmpty() || MatchesMasks(name, params.IncludeMasks);
            expected = expected && (params.ExcludeMasks.isEmpty() || !MatchesMasks(name, params.ExcludeMasks));
            ASSERT_EQ(filter.PassesName(bytes, ascii), expected)
                << "name \"" << bytes.constData() << "\" masks " << params.IncludeMasks.join(QLatin1Char('|')).toStdString()
                << " excluding " << params.ExcludeMasks.join(QLatin1Char('|')).toStdString();
            matched += expected ? 1 : 0;
        }
    }
    EXPECT_GT(matched, 1000) << "the generated pairs match often enough to mean something";
}

} // namespace

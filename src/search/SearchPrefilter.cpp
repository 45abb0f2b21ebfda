#include "search/SearchPrefilter.h"

#include "catalogue/EngineStatement.h"

namespace quorbis {

namespace {

constexpr qsizetype kMinLiteral = 2;
// Longer than the Name column: no name could hold it, and binding it would fail.
constexpr qsizetype kMaxLiteral = 260;
constexpr std::int64_t kKilobyte = 1024;

// Printable ASCII the mask match and CONTAINING treat alike. K and S are left out:
// the mask match folds case by Unicode, so the Kelvin sign matches "k" and the long
// s matches "s", which a byte-wise CONTAINING would miss. The blank is left out as
// the engine may disregard trailing blanks.
bool SafeForContaining(QChar c)
{
    const char16_t u = c.unicode();
    if (u <= 0x20 || u >= 0x7F || u == u'*' || u == u'?')
        return false;
    const char16_t lower = (u >= u'A' && u <= u'Z') ? static_cast<char16_t>(u + 0x20) : u;
    return lower != u'k' && lower != u's';
}

// The mask as the mask match uses it: without leading and trailing blanks or controls.
QStringView Trimmed(const QString &mask)
{
    QStringView view(mask);
    while (!view.isEmpty() && view.front().unicode() <= 32)
        view = view.sliced(1);
    while (!view.isEmpty() && view.back().unicode() <= 32)
        view.chop(1);
    return view;
}

// The longest run of safe characters; every character of a mask other than '*' and
// '?' must meet its like in the name, so a run meets a run.
QByteArray LongestSafeRun(QStringView mask)
{
    QStringView best;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= mask.size(); ++i) {
        if (i < mask.size() && SafeForContaining(mask.at(i)))
            continue;
        if (i - start > best.size())
            best = mask.sliced(start, i - start);
        start = i + 1;
    }
    return best.toLatin1();
}

} // namespace

SearchPrefilter::SearchPrefilter(const TSearchingParams &params)
    : m_literals(MaskLiterals(params.IncludeMasks))
{
    if (params.FileSize > 0) {
        m_sizeFrom = std::max(0, params.FileSizeFrom) * kKilobyte;
        m_sizeUpto = std::max(0, params.FileSizeUpto) * kKilobyte;
    }
}

QList<QByteArray> SearchPrefilter::MaskLiterals(const QStringList &masks)
{
    QList<QByteArray> literals;
    for (const QString &mask : masks) {
        const QByteArray literal = LongestSafeRun(Trimmed(mask));
        if (literal.size() < kMinLiteral || literal.size() > kMaxLiteral)
            return {};
        literals << literal;
    }
    return literals;
}

QByteArray SearchPrefilter::Condition() const
{
    QByteArrayList parts;
    if (!m_literals.isEmpty()) {
        QByteArrayList names;
        for (qsizetype i = 0; i < m_literals.size(); ++i)
            names << "e.Name CONTAINING ?";
        parts << "(" + names.join(" OR ") + ")";
    }
    if (m_sizeFrom > 0)
        parts << "e.FileSize >= ?";
    // The search reads a missing size as 0, which passes any upper bound.
    if (m_sizeUpto > 0)
        parts << "(e.FileSize <= ? OR e.FileSize IS NULL)";
    return parts.join(" AND ");
}

void SearchPrefilter::Bind(EngineStatement &statement, int first) const
{
    int index = first;
    for (const QByteArray &literal : m_literals)
        statement.SetText(index++, literal);
    if (m_sizeFrom > 0)
        statement.SetInt64(index++, m_sizeFrom);
    if (m_sizeUpto > 0)
        statement.SetInt64(index, m_sizeUpto);
}

} // namespace quorbis

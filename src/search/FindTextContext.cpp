#include "search/FindTextContext.h"

#include <QList>
#include <algorithm>

namespace quorbis {

namespace {

using CodePoints = QList<uint>; // what QString::toUcs4 gives

constexpr qsizetype kExcerptReach = 60; // characters kept on each side of a hit

bool IsWordChar(uint c)
{
    return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
}

CodePoints Folded(const CodePoints &text, bool matchCase)
{
    if (matchCase)
        return text;
    CodePoints folded(text.size());
    std::transform(text.cbegin(), text.cend(), folded.begin(),
                   [](uint c) { return static_cast<uint>(QChar::toCaseFolded(char32_t{c})); });
    return folded;
}

bool MatchesAt(const CodePoints &text, const CodePoints &pattern, qsizetype at)
{
    return std::equal(pattern.cbegin(), pattern.cend(), text.cbegin() + at);
}

// The first position where pattern stands (as a whole word when asked), or -1.
qsizetype FindPosition(const CodePoints &original, const CodePoints &text,
                       const CodePoints &pattern, bool wholeWord)
{
    const qsizetype last = text.size() - pattern.size();
    for (qsizetype at = 0; at <= last; ++at) {
        // A whole word starts at the buffer's start or at a word's first character
        // (so a pattern beginning with a blank matches only at the very start).
        if (wholeWord && at > 0 && (IsWordChar(original[at - 1]) || !IsWordChar(original[at])))
            continue;
        if (!MatchesAt(text, pattern, at))
            continue;
        const qsizetype after = at + pattern.size();
        if (wholeWord && after < text.size() && IsWordChar(original[after]))
            continue;
        return at;
    }
    return -1;
}

QString Excerpt(const CodePoints &text, qsizetype at, qsizetype length)
{
    const qsizetype start = std::max<qsizetype>(0, at - kExcerptReach);
    const qsizetype end = std::min(text.size(), at + length + kExcerptReach);
    QString result;
    result.reserve(end - start);
    for (qsizetype i = start; i < end; ++i) {
        const char32_t c = text[i];
        if (c == 0)
            break;
        if (c == U'\r' || c == U'\n')
            result.append(QLatin1Char(' '));
        else
            result.append(QString::fromUcs4(&c, 1));
    }
    return result.trimmed();
}

} // namespace

bool FindTextContext(QByteArrayView buffer, const QString &pattern, bool matchCase,
                     bool wholeWord, QString &excerpt)
{
    if (buffer.isEmpty() || pattern.isEmpty())
        return false;
    const CodePoints original = QString::fromUtf8(buffer).toUcs4();
    const CodePoints wanted = Folded(pattern.toUcs4(), matchCase);
    const qsizetype at = FindPosition(original, Folded(original, matchCase), wanted, wholeWord);
    if (at < 0)
        return false;
    excerpt = Excerpt(original, at, wanted.size());
    return true;
}

} // namespace quorbis

#include "scanning/engine/MaskList.h"

namespace quorbis {

namespace {

constexpr QChar kQuote = QLatin1Char('"');
constexpr QChar kComma = QLatin1Char(',');

bool IsBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}

void SkipBlanks(const QString &text, qsizetype &at)
{
    while (at < text.size() && IsBlank(text[at]))
        ++at;
}

// A quoted mask starting at the opening quote; at ends after the closing quote (or
// at the end of the text when it has none).
QString TakeQuoted(const QString &text, qsizetype &at)
{
    QString mask;
    ++at;
    while (at < text.size()) {
        if (text[at] == kQuote) {
            if (at + 1 < text.size() && text[at + 1] == kQuote) {
                mask += kQuote;
                at += 2;
                continue;
            }
            ++at;
            break;
        }
        mask += text[at++];
    }
    return mask;
}

QString TakePlain(const QString &text, qsizetype &at)
{
    const qsizetype start = at;
    while (at < text.size() && text[at].unicode() > 32 && text[at] != kComma)
        ++at;
    return text.mid(start, at - start);
}

} // namespace

QStringList SplitMaskList(const QString &text)
{
    // A NUL ends the field, as it ends the text of an edit box.
    const qsizetype nul = text.indexOf(QChar(0));
    const QString field = nul < 0 ? text : text.left(nul);
    QStringList masks;
    qsizetype at = 0;
    SkipBlanks(field, at);
    while (at < field.size()) {
        masks << (field[at] == kQuote ? TakeQuoted(field, at) : TakePlain(field, at));
        SkipBlanks(field, at);
        if (at < field.size() && field[at] == kComma) {
            if (at + 1 == field.size())
                masks << QString();
            ++at;
            SkipBlanks(field, at);
        }
    }
    return masks;
}

QString NormaliseIncludeMasks(const QString &text)
{
    QString result = text;
    if (!result.contains(QLatin1Char('*')) && !result.contains(QLatin1Char('?')))
        result += QLatin1Char('*');
    const QString trimmed = result.trimmed();
    if (trimmed == QStringLiteral("*") || trimmed == QStringLiteral("*.*"))
        result.clear();
    return result;
}

} // namespace quorbis

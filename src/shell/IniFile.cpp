/*
 * Loads an INI file into a list of lines once and answers each lookup by walking that list again.
 * SectionLines finds the section and drops blank lines and comments; ReadString and ReadSection
 * build on it, the first limiting the length of one value, the second that of the whole section.
 */
#include "shell/IniFile.h"

#include <QFile>

namespace quorbis {

namespace {

bool IsComment(const QString &line)
{
    return line.startsWith(QLatin1Char(';'));
}

// The name of a "[name]" header line, or a null string for any other line.
QString HeaderName(const QString &line)
{
    if (!line.startsWith(QLatin1Char('[')))
        return {};
    const qsizetype close = line.indexOf(QLatin1Char(']'));
    if (close < 0)
        return {};
    // Blanks inside the brackets and text behind them do not count: "[ COMMON ] x" gives "COMMON".
    return line.mid(1, close - 1).trimmed();
}

bool SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Cuts to at most limit UTF-16 units without splitting a surrogate pair.
QString CutText(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype end = limit;
    // With a limit of 256, a pair starting at the last kept unit would be halved, so 255 units are
    // returned.
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

QString DropEnclosingQuotes(const QString &value)
{
    // The size test keeps a lone quote from serving as both the opening and the closing one.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

IniFile::IniFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QString text = QString::fromUtf8(file.readAll());
    // A mark left in place would hide the "[" of a header on the first line.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_lines = text.split(QLatin1Char('\n'));
}

QStringList IniFile::SectionLines(const QString &section) const
{
    QStringList lines;
    // Lines before the first header belong to no section and are never returned.
    bool inside = false;
    for (const QString &raw : m_lines) {
        const QString line = raw.trimmed();
        const QString header = HeaderName(line);
        if (!header.isNull()) {
            if (inside)
                break; // a later section of the same name is never read
            inside = SameName(header, section);
            continue;
        }
        if (inside && !line.isEmpty() && !IsComment(line))
            lines.append(line);
    }
    return lines;
}

QString IniFile::ReadString(const QString &section, const QString &key) const
{
    // The section limit does not apply here, so a key beyond it is still found.
    for (const QString &line : SectionLines(section)) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0 || !SameName(line.left(equals).trimmed(), key))
            continue;
        // The first "=" splits the line, so "a=b=c" has the value "b=c". Quotes go before the cut
        // and do not use up the limit.
        return CutText(DropEnclosingQuotes(line.mid(equals + 1).trimmed()), ValueLimit);
    }
    return {};
}

QStringList IniFile::ReadSection(const QString &section) const
{
    QStringList kept;
    qsizetype used = 0;
    for (const QString &line : SectionLines(section)) {
        // Lines of 8000, 8000 and 400 characters count 8001, 16002 and 16403; the third passes
        // 16384 and ends the list, even if a shorter line follows.
        used += line.size() + 1; // the terminator of each line counts
        if (used > SectionLimit)
            break;
        kept.append(line);
    }
    return kept;
}

} // namespace quorbis

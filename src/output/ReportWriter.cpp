/*
 * Turns a ReportTable into the lines of an HTML page, an XML document or a comma-text, then
 * encodes and saves them. The three line makers only build strings, each treating its texts in the
 * way its format needs. ReportBytes adds the line ends and the encoding, and SaveReport alone
 * touches the disk. The XML header names UTF-8, which holds because ReportBytes encodes that way;
 * the two must change together.
 */
#include "output/ReportWriter.h"


#include <QSaveFile>

namespace quorbis {

namespace {

// Looks at single UTF-16 units, so both halves of a surrogate pair pass and a character beyond
// U+FFFF is kept whole.
bool AllowedInXml(QChar c)
{
    const char16_t code = c.unicode();
    if (code < 0x20)
        return code == u'\t' || code == u'\n' || code == u'\r';
    return code != 0xFFFE && code != 0xFFFF;
}

QString XmlText(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (AllowedInXml(c))
            kept += c;
    }
    // Escaping comes after the filter and adds only plain ASCII, so it cannot bring a forbidden
    // character back.
    return EscapeMarkup(kept);
}

// The blank (32) counts among the control characters here. An empty text needs no quotes, so an
// empty cell is written as nothing between two commas.
bool NeedsQuotes(const QString &text)
{
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if ((code >= 1 && code <= 32) || c == QLatin1Char('"') || c == QLatin1Char(','))
            return true;
    }
    return false;
}

QString CommaText(const QStringList &items)
{
    QStringList quoted;
    for (const QString &item : items)
        quoted << CommaTextItem(item);
    return quoted.join(QLatin1Char(','));
}

} // namespace

QString EscapeMarkup(const QString &text)
{
    QString escaped = text;
    // The ampersand must go first: done after "<", it would turn the fresh "&lt;" into "&amp;lt;".
    escaped.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    escaped.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    escaped.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    escaped.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return escaped;
}

QString CommaTextItem(const QString &text)
{
    if (!NeedsQuotes(text))
        return text;
    // For example, 5" disk has a quote and a blank and becomes "5"" disk", while disk.txt is
    // returned as it is.
    QString inner = text;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QStringList HtmlReportLines(const QString &title, const QString &heading, const ReportTable &table)
{
    QStringList lines = {
        QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">"),
        QStringLiteral("<HTML>"),
        QStringLiteral("<HEAD>"),
        QStringLiteral("<TITLE>%1</TITLE>").arg(EscapeMarkup(title)),
        QStringLiteral("<STYLE>"),
        QStringLiteral("  Body         {font-size:  70%; font-family: Verdana, Arial, Helvetica, Sans Serif}"),
        QStringLiteral("  Table        {font-size: 100%; font-family: Verdana, Arial, Helvetica, Sans Serif}"),
        QStringLiteral("  Table.Qorbis {width: 100%; padding: 2; border: 1px solid #666699}"),
        QStringLiteral("  Table.Qorbis TH {font-weight: bold; background: #000066; color: #FFFFFF}"),
        QStringLiteral("  Table.Qorbis TD {}"),
        QStringLiteral("  Table.Qorbis TR {vertical-align: top}"),
        QStringLiteral("</STYLE>"),
        QStringLiteral("</HEAD>"),
        QStringLiteral("<BODY>"),
        QStringLiteral("<P><CENTER><B>%1</B></CENTER></P>").arg(EscapeMarkup(heading)),
        QStringLiteral("<TABLE CLASS=\"Qorbis\">"),
        QStringLiteral("<TR>")};
    for (const QString &caption : table.captions)
        lines << QStringLiteral("<TH>%1</TH>").arg(EscapeMarkup(caption));
    lines << QStringLiteral("</TR>");
    for (const QStringList &row : table.rows) {
        lines << QStringLiteral("<TR>");
        for (const QString &cell : row)
            lines << QStringLiteral("<TD>%1</TD>").arg(EscapeMarkup(cell));
        lines << QStringLiteral("</TR>");
    }
    lines << QStringLiteral("</TABLE>") << QStringLiteral("</BODY>") << QStringLiteral("</HTML>");
    return lines;
}

QStringList XmlReportLines(const ReportTable &table)
{
    QStringList lines = {QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
                         QStringLiteral("<FolderReport>")};
    for (const QStringList &row : table.rows) {
        lines << QStringLiteral("<File>");
        // Stops at the shorter of the row and the captions, so a field without a caption is left
        // out. Both texts go into one arg call, which fills the places at once; with chained calls
        // a "%2" inside a caption would be taken for a place.
        for (qsizetype i = 0; i < row.size() && i < table.captions.size(); ++i)
            lines << QStringLiteral("<Field Name=\"%1\">%2</Field>")
                         .arg(XmlText(table.captions.at(i)), XmlText(row.at(i)));
        lines << QStringLiteral("</File>");
    }
    lines << QStringLiteral("</FolderReport>");
    return lines;
}

QStringList TextReportLines(const ReportTable &table)
{
    QStringList lines = {CommaText(table.captions)};
    for (const QStringList &row : table.rows)
        lines << CommaText(row);
    return lines;
}

QByteArray ReportBytes(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

bool SaveReport(const QString &fileName, const QStringList &lines)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = ReportBytes(lines);
    // QSaveFile writes to a temporary file and replaces the target only in commit. After a short
    // write commit is not reached, and the old report stays as it was.
    return file.write(bytes) == bytes.size() && file.commit();
}

} // namespace quorbis

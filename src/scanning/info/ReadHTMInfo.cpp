/*
 * Pulls the title, the base address and the meta entries out of the first 4096 bytes of a web page
 * and stores them as properties. What UpToZero leaves of those bytes is searched with shared
 * patterns, and the captured groups pass through one clean-up step on their way into the entry.
 */
#include "scanning/info/FileInfoReaders.h"

#include "scanning/SourceFile.h"
#include "scanning/info/BytePattern.h"
#include "scanning/info/FileInfoPatterns.h"
#include "scanning/info/InfoText.h"

namespace quorbis {

namespace {

QString CleanGroup(QByteArrayView bytes)
{
    return CleanText(BytesToText(bytes));
}

} // namespace

void ReadHTMInfo(const QString &fileName, TQORBFile &file, TScanningParams &)
{
    if (!PassesGate(fileName, "<htm><html><shtm><shtml>"))
        return;
    SourceFile source(fileName);
    if (!source.IsOpen())
        return;
    const QByteArray head = source.ReadUpTo(4096);
    const QByteArrayView text = UpToZero(head);
    BytePattern::Match match;
    if (HtmlTitlePattern().Find(text, 0, match))
        file.AddProperty(QStringLiteral("Title"), CleanGroup(match.groups.value(1)));
    if (HtmlBasePattern().Find(text, 0, match))
        file.AddProperty(QStringLiteral("Base"), CleanGroup(match.groups.value(1)));
    for (qsizetype at = 0; at <= text.size() && HtmlMetaPattern().Find(text, at, match);) {
        // The meta name is lower-cased, so "Author" and "AUTHOR" both give "Meta(author)".
        file.AddProperty(QStringLiteral("Meta(") + CleanGroup(match.groups.value(1)).toLower() + QLatin1Char(')'),
                         CleanGroup(match.groups.value(2)));
        // The meta pattern cannot match an empty text, so the search always moves on.
        at = match.end;
    }
}

} // namespace quorbis

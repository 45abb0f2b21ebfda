#include "scanning/info/FileInfoReaders.h"

#include "scanning/SourceFile.h"
#include "scanning/info/BytePattern.h"
#include "scanning/info/FileInfoPatterns.h"
#include "scanning/info/InfoText.h"

namespace quorbis {

namespace {

// Leading and trailing blanks and control bytes removed, then CR and LF inside.
QByteArray CleanBytes(QByteArrayView bytes)
{
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end && static_cast<unsigned char>(bytes[begin]) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(bytes[end - 1]) <= 32)
        --end;
    QByteArray cleaned = bytes.sliced(begin, end - begin).toByteArray();
    cleaned.removeIf([](char c) { return c == '\r' || c == '\n'; });
    return cleaned;
}

} // namespace

void ReadPDFInfo(const QString &fileName, TQORBFile &file, TScanningParams &)
{
    if (!PassesGate(fileName, "<pdf>"))
        return;
    SourceFile source(fileName);
    const QByteArrayView all = source.MapAll();
    BytePattern::Match match;
    if (all.isEmpty() || !PdfInfoPattern().Find(all, 0, match))
        return;
    // Copied out of the map, then checked: a file cut during the search may have
    // matched in the zeroes that stand in for its lost end.
    const QByteArray dictionary = CleanBytes(match.groups.value(1));
    if (!source.Intact())
        return;
    // Each key must follow the previous one directly: the rest of the text is searched
    // as a text of its own, so that "^" stands at the current position.
    for (qsizetype at = 0; at < dictionary.size();) {
        const QByteArrayView rest = QByteArrayView(dictionary).sliced(at);
        BytePattern::Match pair;
        if (!PdfKeyValuePattern().Find(rest, 0, pair) || pair.groups.value(0).data() != rest.data())
            break;
        file.AddProperty(BytesToText(pair.groups.value(1)), CleanText(BytesToText(pair.groups.value(2))));
        at += pair.end;
    }
}

} // namespace quorbis

/*
 * Cuts a property text into name and value pairs in one pass, closing a line at each break and
 * whatever is left at the end.
 */
#include "entry/PropertyList.h"

namespace quorbis {

QList<PropertyLine> SplitProperties(const QString &properties)
{
    QList<PropertyLine> lines;
    qsizetype start = 0;
    const qsizetype size = properties.size();
    const auto addLine = [&](qsizetype end) {
        const QString line = properties.mid(start, end - start);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            lines.append({QString(), line});
        else
            lines.append({line.left(eq), line.mid(eq + 1)});
    };
    // For example "a=1", CR LF, LF, "b" gives three lines: ("a", "1"), an empty pair and ("",
    // "b").
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = properties.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        addLine(i);
        // Steps over the LF of a CR LF pair, which would otherwise count as an extra empty line.
        if (c == QLatin1Char('\r') && i + 1 < size && properties.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // start equals size when the text is empty or ended with a break; neither adds a line.
    if (start < size)
        addLine(size);
    return lines;
}

} // namespace quorbis

#pragma once
// The one reader of an entry's property text (lines of name=value). The window,
// the search, the reports and qrb all read properties through it.

#include <QList>
#include <QString>
#include <utility>

namespace quorbis {

using PropertyLine = std::pair<QString, QString>; // name, value

// Splits at CR LF, lone CR and lone LF (a break at the very end gives no further
// line), then each line at its first "=". A line without "=" has an empty name and
// the whole line as value. Order and duplicates are kept.
QList<PropertyLine> SplitProperties(const QString &properties);

} // namespace quorbis

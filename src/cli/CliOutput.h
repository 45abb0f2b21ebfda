#pragma once
// The shapes in which qrb prints entries: the JSON entry object of the manual and
// the plain text lines.

#include "entry/QORBFile.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>

namespace quorbis {

// {"id", "parent", "name", "attributes", "size", "created", "modified", "accessed",
//  "attach", "attach_size", "comment", "properties"}; a date of 0 is null.
QJsonObject EntryToJson(const TQORBFile &file);

// A stored date-time without a zone, whole seconds ("2024-05-01T10:20:30"), or "".
QString DateTimeText(DateTime value);

// A name for a line of text output: tab, CR, LF as \t, \r, \n and the other control
// characters as \xHH, so that an entry stays one line and its columns stay apart.
QString TextName(const QString &name);

// Writes one JSON document (compact, UTF-8) followed by a line end.
void PrintJson(QTextStream &out, const QJsonValue &value);

} // namespace quorbis

#pragma once
// A volume's health record: the result of its last verification, kept in the
// catalogue's table of values (name "Health.<volumeId>", text the UTC date-time it
// ended, blob a JSON object) where readers that do not know it pass it by. The
// verification writes it; the properties dialog, the reports and qrb read it.

#include <QJsonObject>
#include <QString>
#include <cstdint>

namespace quorbis {

class TQORBDatabase;

QString HealthValueName(std::int32_t volumeId);
// What every record's name starts with.
QString HealthValuePrefix();
// The stored record; empty when the volume was never verified.
QJsonObject ReadHealthRecord(TQORBDatabase &database, std::int32_t volumeId);
// One line for people, in the interface's language and locale: "never", or the date
// with "everything matched" or the number of problems, and the files read.
QString HealthSummaryText(const QJsonObject &record);
// The same for programs: "2026-12-18T09:00:00Z problems=3 files_read=120" ("" when
// never verified).
QString HealthExactText(const QJsonObject &record);

} // namespace quorbis

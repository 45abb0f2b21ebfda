#pragma once
// Shared helpers: the program's date-time value, name masks, size texts, the
// program version and the free-space test.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace quorbis {

// Days since 1899-12-30 00:00; the fraction is the time of day; 0 = not known.
using DateTime = double;

// Date and time parts to a date-time; false when either part is invalid.
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                       int msec, DateTime &result);
// QDateTime (its wall-clock parts, no zone conversion) to a date-time; invalid gives 0.
DateTime QDateTimeToDateTime(const QDateTime &value);
// A date-time to a QDateTime in UTC (wall-clock parts as stored); 0 gives a null QDateTime.
QDateTime DateTimeToQDateTime(DateTime value);
// The current local date and time as a date-time.
DateTime NowDateTime();

DateTime DosDateTimeToDateTime(std::uint32_t value);
DateTime FileTimeToDateTime(std::uint64_t fileTime);
DateTime UnixTimeToDateTime(std::uint32_t seconds);

// "<ext>" lower-cased, "<>" for a name without extension.
QString ExtensionKey(const QString &fileName);

bool MatchMask(const QString &name, const QString &mask);
bool MatchesMasks(const QString &name, const QStringList &masks);

// The build's version, "major.minor.patch.build".
QString GetProgramVersion();

// 1234567 -> "1 234 567".
QString DigitGroups(std::int64_t value);
QString FormatBytes(std::int64_t size);
QString FormatKBMB(std::int64_t size);
QString FormatKB(std::int64_t size);
// A running time as hours (not limited to a day), minutes and seconds: "1:02:03".
QString FormatElapsed(std::int64_t ms);

// True when more than megabytes MB are free for the user on the volume holding path.
// False also when the volume cannot be asked.
bool HasFreeSpace(const QString &path, std::int64_t megabytes);

} // namespace quorbis

/*
 * Converts time stamps to and from a day-count double, matches names against masks and builds size
 * and duration texts. Times given as calendar parts pass through TryEncodeDateTime, whose callers
 * here turn a refusal into 0; file and Unix times are plain arithmetic. MatchesMasks trims both
 * sides and tries MatchMask until one mask fits. The byte and whole-KB texts share DigitGroups,
 * and the size texts take their units from the default locale's language.
 */
#include "shell/ShrUtils.h"

#include <QDate>
#include <QDir>
#include <QLocale>
#include <QStorageInfo>
#include <QTime>
#include <cmath>

namespace quorbis {

namespace {

const QDate kEpoch(1899, 12, 30);

bool SameLetter(QChar a, QChar b)
{
    return a == b || QString(a).compare(QString(b), Qt::CaseInsensitive) == 0;
}

// Walks both strings in step and recurses at a star, trying each remaining start in the name. The
// mask "*.*" fails against "readme", as no position holds the dot.
bool MatchFrom(const QString &name, qsizetype ni, const QString &mask, qsizetype mi)
{
    while (ni < name.size() && mi < mask.size()) {
        const QChar c = mask.at(mi);
        if (c == QLatin1Char('*')) {
            // A star at the end takes any rest: the break leaves mi on it, and the final test
            // accepts it.
            if (mi == mask.size() - 1)
                break;
            ++mi;
            // The empty rest of the name is never tried.
            for (qsizetype k = ni; k < name.size(); ++k)
                if (MatchFrom(name, k, mask, mi))
                    return true;
            return false;
        }
        if (c != QLatin1Char('?') && !SameLetter(c, name.at(ni)))
            return false;
        ++ni;
        ++mi;
    }
    return (ni == name.size() && mi == mask.size())
           || QStringView(mask).mid(mi) == QLatin1String("*");
}

QString TrimBlanksAndControls(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Cuts every code up to the space, tabs and line breaks included; a no-break space (160)
    // stays.
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                       int msec, DateTime &result)
{
    const QDate date(year, month, day);
    // QDate accepts years before 1, hence the separate range. A refusal leaves result untouched.
    if (year < 1 || year > 9999 || !date.isValid())
        return false;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59
        || msec < 0 || msec > 999)
        return false;
    // The fraction is added also before the epoch: 1899-12-29 06:00 is -1 + 0.25 = -0.75.
    const double time = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / 86400000.0;
    result = static_cast<double>(kEpoch.daysTo(date)) + time;
    return true;
}

DateTime QDateTimeToDateTime(const QDateTime &value)
{
    if (!value.isValid())
        return 0;
    const QDate d = value.date();
    const QTime t = value.time();
    DateTime result = 0;
    if (!TryEncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(),
                           t.msec(), result))
        return 0;
    return result;
}

QDateTime DateTimeToQDateTime(DateTime value)
{
    if (value == 0 || !std::isfinite(value))
        return {};
    // Floor, not truncation, undoes the encoding of dates before the epoch: -0.75 gives day -1 and
    // the fraction 0.25, 06:00.
    const double days = std::floor(value);
    // Whole milliseconds of the day, rounded so that 10:20:30 does not read as 10:20:29.999.
    qint64 ms = std::llround((value - days) * 86400000.0);
    qint64 whole = static_cast<qint64>(days);
    // Rounding can reach a full day: a fraction of 0.999999999 gives 86400000 ms, which is no
    // valid QTime, so it becomes midnight of the next day.
    if (ms >= 86400000) {
        ms -= 86400000;
        ++whole;
    }
    return QDateTime(kEpoch.addDays(whole), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)),
                     Qt::UTC);
}

DateTime NowDateTime()
{
    return QDateTimeToDateTime(QDateTime::currentDateTime());
}

DateTime DosDateTimeToDateTime(std::uint32_t v)
{
    DateTime result = 0;
    // Seconds are kept in steps of two. 0x5A216000 splits into 45, 1, 1, 12, 0, 0, that is
    // 2025-01-01 12:00, or 45658.5. A zero value has month 0 and so gives 0.
    if (!TryEncodeDateTime(static_cast<int>(v >> 25) + 1980, (v >> 21) & 15, (v >> 16) & 31,
                           (v >> 11) & 31, (v >> 5) & 63, static_cast<int>(v & 31) * 2, 0, result))
        return 0;
    return result;
}

DateTime FileTimeToDateTime(std::uint64_t fileTime)
{
    if (fileTime == 0)
        return 0;
    // Counts units of 100 ns from 1601-01-01, which lies 109205 days before the epoch.
    return static_cast<double>(fileTime) / 864000000000.0 - 109205.0;
}

DateTime UnixTimeToDateTime(std::uint32_t seconds)
{
    if (seconds == 0)
        return 0;
    // Day 25569 is 1970-01-01; 43200 seconds give 25569.5.
    return 25569.0 + static_cast<double>(seconds) / 86400.0;
}

QString ExtensionKey(const QString &fileName)
{
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash belongs to a folder: "a.b/readme" gives "<>".
    if (dot < 0 || dot < slash)
        return QStringLiteral("<>");
    return QLatin1Char('<') + fileName.mid(dot + 1).toLower() + QLatin1Char('>');
}

bool MatchMask(const QString &name, const QString &mask)
{
    return MatchFrom(name, 0, mask, 0);
}

bool MatchesMasks(const QString &name, const QStringList &masks)
{
    const QString trimmedName = TrimBlanksAndControls(name);
    for (const QString &mask : masks)
        if (MatchMask(trimmedName, TrimBlanksAndControls(mask)))
            return true;
    return false;
}

QString GetProgramVersion()
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(QRB_VERSION_MAJOR)
        .arg(QRB_VERSION_MINOR)
        .arg(QRB_VERSION_PATCH)
        .arg(QRB_VERSION_BUILD);
}

QString DigitGroups(std::int64_t value)
{
    const bool negative = value < 0;
    // The sign is cut from the text instead of negating value, which would overflow for the
    // smallest int64.
    QString digits = QString::number(value);
    if (negative)
        digits.remove(0, 1);
    for (qsizetype pos = digits.size() - 3; pos > 0; pos -= 3)
        digits.insert(pos, QLatin1Char(' '));
    return negative ? QLatin1Char('-') + digits : digits;
}

namespace {

struct SizeUnits {
    QString bytes, kb, mb;
};

// The unit names of the locale's language: Russian has its own, every other
// language keeps the English ones.
const SizeUnits &Units()
{
    static const SizeUnits english{QStringLiteral(" bytes"), QStringLiteral(" KB"), QStringLiteral(" MB")};
    static const SizeUnits russian{QStringLiteral(" байт"), QStringLiteral(" КБ"), QStringLiteral(" МБ")};
    // The locale is asked at each call, so a changed default shows in the next text.
    return QLocale().language() == QLocale::Russian ? russian : english;
}

} // namespace

QString FormatBytes(std::int64_t size)
{
    return DigitGroups(size) + Units().bytes;
}

QString FormatKBMB(std::int64_t size)
{
    // One decimal with the locale's separator but no group separators.
    const auto oneDecimal = [](double v) {
        return QString::number(v, 'f', 1).replace(QLatin1Char('.'), QLocale().decimalPoint());
    };
    // The unit is chosen before rounding: 1048575 gives 1024.0 KB, 1048576 gives 1.0 MB.
    if (size < 1048576)
        return oneDecimal(static_cast<double>(size) / 1024.0) + Units().kb;
    return oneDecimal(static_cast<double>(size) / 1048576.0) + Units().mb;
}

QString FormatKB(std::int64_t size)
{
    // Rounds up: 1 byte gives 1 KB, 1025 bytes give 2 KB.
    return DigitGroups((size + 1023) / 1024) + Units().kb;
}

QString FormatElapsed(std::int64_t ms)
{
    // Drops the part of a second: 90061999 ms gives "25:01:01".
    const std::int64_t seconds = ms / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

bool HasFreeSpace(const QString &path, std::int64_t megabytes)
{
    const QString trimmed = path.trimmed();
    // An empty path stands for the current folder.
    const QStorageInfo volume(trimmed.isEmpty() ? QDir::currentPath() : trimmed);
    if (!volume.isValid() || !volume.isReady())
        return false;
    return megabytes * 1048576 < volume.bytesAvailable();
}

} // namespace quorbis

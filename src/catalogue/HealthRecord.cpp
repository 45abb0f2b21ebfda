/*
 * Names, reads and words the result of a volume's last verification. ReadHealthRecord turns the
 * blob of a named value into a JSON object, and the two text functions format that object without
 * touching the catalogue. Both take an empty object as never verified and add up problems through
 * ProblemCount, so their numbers agree.
 */
#include "catalogue/HealthRecord.h"

#include "catalogue/QORBDatabase.h"
#include "shell/Languager.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QLocale>
#include <QTimeZone>

namespace quorbis {

namespace {

qint64 ProblemCount(const QJsonObject &record)
{
    // A kind the record lacks adds 0: missing 1 and changed 2 alone give 3.
    qint64 problems = 0;
    for (const char *kind : {"missing", "added", "changed", "content_changed", "unreadable"})
        problems += record.value(QString::fromLatin1(kind)).toInteger();
    return problems;
}

QString Text(const char *key)
{
    return TLanguager::Instance().GetText(QString::fromLatin1(key));
}

} // namespace

QString HealthValuePrefix()
{
    return QStringLiteral("Health.");
}

QString HealthValueName(std::int32_t volumeId)
{
    return HealthValuePrefix() + QString::number(volumeId);
}

QJsonObject ReadHealthRecord(TQORBDatabase &database, std::int32_t volumeId)
{
    QByteArray blob;
    // ReadValue clears the blob first, so an absent value ends as an empty object, as does a blob
    // that is no JSON object.
    database.ReadValue(HealthValueName(volumeId), &blob);
    const QJsonDocument document = QJsonDocument::fromJson(blob);
    return document.isObject() ? document.object() : QJsonObject{};
}

QString HealthSummaryText(const QJsonObject &record)
{
    if (record.isEmpty())
        return Text("msgHealthNever");
    QDateTime when = QDateTime::fromString(record.value(QStringLiteral("verified")).toString(), Qt::ISODate);
    // Text without an offset parses as local time; this keeps the clock reading and only changes
    // its zone.
    when.setTimeZone(QTimeZone::utc()); // stored as UTC
    const QString date = QLocale().toString(when.toLocalTime(), QLocale::ShortFormat);
    const qint64 files = record.value(QStringLiteral("files_read")).toInteger();
    const qint64 problems = ProblemCount(record);
    // Each arg fills the lowest-numbered marker left, so the file count is %2 in the first text
    // and %3 in the second.
    return problems == 0 ? Text("msgHealthClean").arg(date).arg(files)
                         : Text("msgHealthProblems").arg(date).arg(problems).arg(files);
}

QString HealthExactText(const QJsonObject &record)
{
    if (record.isEmpty())
        return {};
    return QStringLiteral("%1Z problems=%2 files_read=%3")
        .arg(record.value(QStringLiteral("verified")).toString())
        .arg(ProblemCount(record))
        .arg(record.value(QStringLiteral("files_read")).toInteger());
}

} // namespace quorbis

/*
 * Builds the text and JSON forms of an entry's values. EntryToJson gathers one entry into an
 * object, its dates passing through DateTimeText so that both forms show them alike, and PrintJson
 * writes the finished value. Names in JSON skip TextName because QJsonDocument does its own
 * escaping.
 */
#include "cli/CliOutput.h"

#include "entry/PropertyList.h"

#include <QJsonDocument>

namespace quorbis {

QString DateTimeText(DateTime value)
{
    const QDateTime moment = DateTimeToQDateTime(value);
    return moment.isValid() ? moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString();
}

QString TextName(const QString &name)
{
    QString text;
    text.reserve(name.size());
    for (const QChar c : name) {
        switch (c.unicode()) {
        case '\t': text += QStringLiteral("\\t"); break;
        case '\n': text += QStringLiteral("\\n"); break;
        case '\r': text += QStringLiteral("\\r"); break;
        default:
            // Two hex digits, zero-padded: 0x07 becomes \x07 and 0x1B becomes \x1b.
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                text += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                text += c;
        }
    }
    return text;
}

namespace {

QJsonValue DateJson(DateTime value)
{
    const QString text = DateTimeText(value);
    // DateTimeText returns "" for a date that does not convert to a valid moment; JSON shows that
    // as null, not as an empty string.
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

QString AttachLetter(char type)
{
    // A type outside these three gives "", so its raw char never reaches the output.
    return (type == atImage || type == atSound || type == atText) ? QString(QLatin1Char(type))
                                                                  : QString();
}

} // namespace

QJsonObject EntryToJson(const TQORBFile &file)
{
    QJsonArray properties;
    // Pairs in an array, not keys of an object, keep the order of the properties and any repeated
    // name.
    for (const PropertyLine &line : SplitProperties(file.Properties))
        properties.append(QJsonArray{line.first, line.second});
    return QJsonObject{
        {QStringLiteral("id"), file.ID},
        {QStringLiteral("parent"), file.ParentID},
        {QStringLiteral("name"), file.Name},
        {QStringLiteral("attributes"), static_cast<qint64>(file.Attributes)},
        {QStringLiteral("size"), static_cast<qint64>(file.FileSize)},
        {QStringLiteral("created"), DateJson(file.Created)},
        {QStringLiteral("modified"), DateJson(file.Modified)},
        {QStringLiteral("accessed"), DateJson(file.Accessed)},
        {QStringLiteral("attach"), AttachLetter(file.AttachType)},
        {QStringLiteral("attach_size"), file.AttachSize()},
        {QStringLiteral("comment"), file.Comment},
        {QStringLiteral("properties"), properties},
    };
}

void PrintJson(QTextStream &out, const QJsonValue &value)
{
    QJsonDocument document;
    // Meant for an array or an object: toObject turns any other value into an empty object,
    // printed as {}.
    if (value.isArray())
        document.setArray(value.toArray());
    else
        document.setObject(value.toObject());
    out << QString::fromUtf8(document.toJson(QJsonDocument::Compact)) << '\n';
}

} // namespace quorbis

/*
 * Turns raw bytes and numbers into display text for the image readers, and runs a reader over a
 * mapped file once its extension has passed the gate.
 */
#include "scanning/images/ImageText.h"

#include "scanning/MappedReading.h"
#include "shell/ErrorReport.h"
#include "shell/ShrUtils.h"

#include <QLocale>
#include <QStringDecoder>

namespace quorbis {

namespace {

QByteArrayView UpToZero(QByteArrayView bytes)
{
    const qsizetype end = bytes.indexOf('\0');
    return end < 0 ? bytes : bytes.first(end);
}

} // namespace

QString TextUpToZero(QByteArrayView bytes)
{
    const QByteArrayView text = UpToZero(bytes);
    // Stateless makes a sequence cut off at the end count as an error instead of being held for a
    // next call. A lone byte E9 is thus an error too, and the text is taken as Latin-1.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString result = decoder(text);
    if (decoder.hasError())
        return QString::fromLatin1(text);
    return result;
}

QString Latin1UpToZero(QByteArrayView bytes)
{
    return QString::fromLatin1(UpToZero(bytes));
}

QString FormatNumber(double value, char form, int precision)
{
    QString text = QString::number(value, form, precision);
    const QString point = QLocale().decimalPoint();
    // With a decimal comma, 0.5 becomes "0,5".
    if (point != QStringLiteral("."))
        text.replace(QLatin1Char('.'), point);
    return text;
}

bool PassesGate(const QString &fileName, QLatin1StringView gate)
{
    return QString(gate).contains(ExtensionKey(fileName));
}

void ReadImageFile(const QString &fileName, QLatin1StringView gate, const char *tag,
                   ImageDataReader reader, TQORBFile &file)
{
    if (!PassesGate(fileName, gate))
        return;
    Guarded(tag, [&] { ReadMapped(fileName, file, reader); });
}

} // namespace quorbis

/*
 * Turns raw bytes, text and second counts into display strings for the extractors. Bytes are
 * decoded by BytesToText when no encoding is known and by CodePageToText when one is named; both
 * fall back to Latin-1 rather than fail.
 */
#include "scanning/info/InfoText.h"

#include "shell/ShrUtils.h"

#include <QLocale>
#include <QStringDecoder>
#include <QTime>
#include <iconv.h>
#include <cstdint>
#include <memory>

namespace quorbis {

namespace {

bool IsBlankOrControl(QChar c)
{
    return c.unicode() <= 32 || c.category() == QChar::Other_Control;
}

// Closes an iconv descriptor when it goes.
struct IconvCloser {
    void operator()(void *cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

// The locale's long time format made 24-hour and zone-free: the hour letters become
// H, the AM/PM and zone markers go together with the blanks next to them.
QString TwentyFourHourFormat()
{
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    format.replace(QLatin1Char('h'), QLatin1Char('H'));
    // "AP" goes before "A", or its "P" would stay behind: "h:mm:ss AP" becomes "H:mm:ss".
    for (const QLatin1String marker : {QLatin1String("AP"), QLatin1String("ap"), QLatin1String("A"),
                                       QLatin1String("a"), QLatin1String("tttt"), QLatin1String("t")})
        format.remove(marker);
    return format.trimmed();
}

} // namespace

bool PassesGate(const QString &fileName, const char *gate)
{
    return QString::fromLatin1(gate).contains(ExtensionKey(fileName));
}

QString TrimText(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlankOrControl(text.at(begin)))
        ++begin;
    while (end > begin && IsBlankOrControl(text.at(end - 1)))
        --end;
    return text.sliced(begin, end - begin);
}

QString CleanText(const QString &text)
{
    QString cleaned = TrimText(text);
    cleaned.remove(QLatin1Char('\r'));
    cleaned.remove(QLatin1Char('\n'));
    return cleaned;
}

QString TimeOfDayText(qint64 seconds)
{
    static const QString format = TwentyFourHourFormat();
    // The second modulo brings negative values into range: -1 becomes 86399, which is 23:59:59,
    // and 90000 becomes 3600, one o'clock.
    const int dayTime = static_cast<int>(((seconds % 86400) + 86400) % 86400);
    return QTime(0, 0).addSecs(dayTime).toString(format);
}

QString BytesToText(QByteArrayView bytes)
{
    // Stateless makes a sequence cut off at the end an error too; one error turns the whole text
    // to Latin-1, not just the bad bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString::fromLatin1(bytes) : text;
}

QString CodePageToText(QByteArrayView bytes, const QByteArray &codeName)
{
    const iconv_t opened = iconv_open("UTF-8", codeName.constData());
    // iconv_open reports failure as -1, not null, so this test comes before the handle that would
    // close it.
    if (opened == reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1)))
        return QString::fromLatin1(bytes);
    const IconvHandle cd(opened);
    QByteArray input = bytes.toByteArray();
    // UTF-8 needs at most four bytes for a character, which leaves room for one character per
    // input byte.
    QByteArray output(input.size() * 4 + 4, Qt::Uninitialized);
    char *in = input.data();
    char *out = output.data();
    size_t inLeft = static_cast<size_t>(input.size());
    size_t outLeft = static_cast<size_t>(output.size());
    while (inLeft > 0) {
        // On an error iconv leaves in and out at the place it stopped, so the loop can replace one
        // byte and resume: in CP1252 the bytes 41 81 42 (hex) give "A?B".
        if (iconv(static_cast<iconv_t>(cd.get()), &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1))
            break;
        // A byte the code page does not define shows as "?" and the rest goes on.
        ++in;
        --inLeft;
        if (outLeft == 0)
            break;
        *out++ = '?';
        --outLeft;
    }
    output.truncate(out - output.data());
    return QString::fromUtf8(output);
}

QByteArrayView UpToZero(QByteArrayView bytes)
{
    const qsizetype zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.first(zero);
}

} // namespace quorbis

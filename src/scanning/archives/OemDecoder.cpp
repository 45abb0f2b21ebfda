/*
 * Turns bytes in a DOS or Windows code page, or in UTF-8, into text. The constructor opens one
 * iconv handle, Decode uses it on each call and the destructor closes it. The handle carries
 * conversion state, so even the const methods change it, and one object must not serve two threads
 * at once. DecodeUtf8First and DecodeAnsiText try strict UTF-8 first and turn to the code page
 * only when that fails.
 */
#include "scanning/archives/OemDecoder.h"

#include "shell/SettingsStore.h"

#include <QStringDecoder>
#include <cerrno>
#include <optional>

namespace quorbis {

namespace {

const iconv_t kNoHandle = reinterpret_cast<iconv_t>(-1); // iconv's own failure value

iconv_t OpenToUtf8(const QString &codePage)
{
    iconv_t handle = iconv_open("UTF-8", codePage.toLatin1().constData());
    // A code page name iconv does not know falls back to CP437. If that fails too, the handle
    // stays kNoHandle and Decode reads the bytes as Latin-1.
    if (handle == kNoHandle)
        handle = iconv_open("UTF-8", "CP437");
    return handle;
}

std::optional<QString> ValidUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

} // namespace

OemDecoder::OemDecoder(const QString &codePage) : m_handle(OpenToUtf8(codePage)) {}

OemDecoder::~OemDecoder()
{
    if (m_handle != kNoHandle)
        iconv_close(m_handle);
}

QString OemDecoder::ConfiguredCodePage()
{
    const SettingsStore scanner(QStringLiteral("Scanner"), SettingsStore::Mode::ReadOnly);
    const QString configured = scanner.ReadString(QStringLiteral("ArchiveCodePage")).trimmed();
    if (!configured.isEmpty())
        return configured;
    const SettingsStore top(QString(), SettingsStore::Mode::ReadOnly);
    return top.ReadString(QStringLiteral("Language")).trimmed() == QLatin1String("1")
               ? QStringLiteral("CP866")
               : QStringLiteral("CP437");
}

QString OemDecoder::Decode(const QByteArray &bytes) const
{
    if (bytes.isEmpty() || m_handle == kNoHandle)
        return QString::fromLatin1(bytes);
    // Puts the handle back into its initial state, so nothing from an earlier call reaches this
    // one.
    iconv(m_handle, nullptr, nullptr, nullptr, nullptr);
    // One byte of a DOS code page gives at most three bytes of UTF-8.
    QByteArray output(bytes.size() * 3 + 4, Qt::Uninitialized);
    QByteArray input = bytes;
    // iconv wants a non-const pointer; data() detaches the copy, so the caller's bytes stay
    // untouched.
    char *in = input.data();
    std::size_t inLeft = static_cast<std::size_t>(input.size());
    char *out = output.data();
    std::size_t outLeft = static_cast<std::size_t>(output.size());
    while (inLeft > 0) {
        // Even when it stops on an error, iconv has moved both pointers and both counts, so in
        // stands at the offending byte.
        if (iconv(m_handle, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1))
            break;
        if (errno != EILSEQ && errno != EINVAL)
            break;
        // A byte without a character in this code page.
        ++in;
        --inLeft;
        if (outLeft > 0) {
            *out++ = '?';
            --outLeft;
        }
    }
    output.truncate(out - output.data());
    return QString::fromUtf8(output);
}

QString OemDecoder::DecodeUtf8First(const QByteArray &bytes) const
{
    std::optional<QString> text = ValidUtf8(bytes);
    return text ? *std::move(text) : Decode(bytes);
}

QString DecodeAnsiText(const QByteArray &bytes)
{
    std::optional<QString> text = ValidUtf8(bytes);
    if (text)
        return *std::move(text);
    // Rare, so a converter per call; iconv handles are not shared between threads.
    return OemDecoder(QStringLiteral("WINDOWS-1252")).Decode(bytes);
}

} // namespace quorbis

#pragma once
// Member names stored in a DOS (OEM) code page, converted to UTF-8 with iconv.
// The code page is the "ArchiveCodePage" value of the Scanner settings; without
// one it is CP866 for the Russian interface and CP437 otherwise.

#include <QByteArray>
#include <QString>
#include <iconv.h>

namespace quorbis {

class OemDecoder {
public:
    explicit OemDecoder(const QString &codePage);
    ~OemDecoder();
    OemDecoder(const OemDecoder &) = delete;
    OemDecoder &operator=(const OemDecoder &) = delete;

    // The code page named by the settings.
    static QString ConfiguredCodePage();

    // bytes in the code page as text; a byte the code page lacks becomes "?".
    QString Decode(const QByteArray &bytes) const;
    // bytes as UTF-8 when they are valid UTF-8, else in the code page. Archivers on
    // Unix write UTF-8 names without saying so, and a real DOS name holding
    // letters above 127 is hardly ever valid UTF-8.
    QString DecodeUtf8First(const QByteArray &bytes) const;

private:
    iconv_t m_handle;
};

// Text stored as the system's single-byte text: UTF-8 when it is valid UTF-8,
// otherwise Windows-1252.
QString DecodeAnsiText(const QByteArray &bytes);

} // namespace quorbis

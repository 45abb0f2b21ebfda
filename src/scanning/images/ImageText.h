#pragma once
// Small text helpers shared by the image readers.

#include <QByteArrayView>
#include <QString>

namespace quorbis {

// The bytes up to the first zero byte: UTF-8 when they are valid UTF-8, else Latin-1
// (older cameras and editors write 8-bit texts in no stated character set).
QString TextUpToZero(QByteArrayView bytes);
// Bytes up to the first zero byte, taken as Latin-1 (PNG text chunks are Latin-1 by
// definition).
QString Latin1UpToZero(QByteArrayView bytes);
// value as printf would write it with form 'g' (precision 6, the shortest general
// form) or 'f' (precision digits after the point), with the user's decimal separator.
QString FormatNumber(double value, char form = 'g', int precision = 6);
// Whether the file's extension key occurs in gate ("<jpg><jpeg>").
bool PassesGate(const QString &fileName, QLatin1StringView gate);

class TQORBFile;
using ImageDataReader = void (*)(QByteArrayView data, TQORBFile &file);
// Runs reader over the mapped bytes of fileName when it passes gate; a file that
// cannot be opened or mapped is passed over quietly, and what the reader added is
// taken back when the file shrank meanwhile. tag reports other failures.
void ReadImageFile(const QString &fileName, QLatin1StringView gate, const char *tag,
                   ImageDataReader reader, TQORBFile &file);

} // namespace quorbis

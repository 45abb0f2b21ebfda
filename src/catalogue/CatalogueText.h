#pragma once
// Catalogue texts are UTF-8 bytes in the engine's NONE character set; column
// limits count bytes.

#include <QByteArray>
#include <QString>

namespace quorbis {

// The UTF-8 bytes of text, cut to at most maxBytes without splitting a character.
QByteArray CutUtf8(const QString &text, qsizetype maxBytes);

} // namespace quorbis

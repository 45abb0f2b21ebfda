#pragma once
// On-disk names that are not valid UTF-8. The catalogue keeps texts as UTF-8, so such
// a name is stored readable (each invalid byte as U+FFFD) and its bytes are kept
// beside it in the entry's property "RawName", escaped so that they round-trip:
// bytes of valid UTF-8 sequences stay as they are, every other byte, control
// characters and "%" itself become "%XX" (two upper-case hex digits). Names that are valid UTF-8 get no such
// property.

#include "catalogue/QORBDatabase.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace quorbis {

extern const QString kRawNameProperty; // "RawName"

bool IsValidUtf8(const QByteArray &bytes);
// "caf\xE9.txt" -> "caf%E9.txt"; "50%" -> "50%25".
QString EscapeRawName(const QByteArray &raw);
// The inverse of EscapeRawName; a "%" not followed by two hex digits stays itself.
QByteArray UnescapeRawName(const QString &escaped);

// The entry's name as the file system has it: the "RawName" property when there is
// one, else the stored name's UTF-8 bytes.
QByteArray RawNameOf(const TQORBFile &file);

// The path of an entry on the scanned medium as bytes for the file system: the
// volume root's "PATH" followed by the raw names below it, "/" between them; empty
// when no volume root lies above. Unlike GetOriginalPath it reaches files whose
// names are not valid UTF-8 and never ends in "/".
QByteArray OriginalDiskPath(TQORBDatabase &database, std::int32_t id);

} // namespace quorbis

#pragma once
// Command-line arguments taken as the bytes they are. Qt names files by QString and
// hands them to the system as UTF-8, so an argument whose bytes are not valid UTF-8
// names no file once decoded (each bad byte becomes U+FFFD). Such an argument is
// passed on as a path Qt can encode that reaches the same file: its folder as
// /proc/self/fd/N of a descriptor opened on the folder's bytes (kept open for the
// program's life) followed by its name, or, when the name itself is not UTF-8, the
// file or folder itself through such a descriptor. Everything below (the engine,
// the scanner's walk, which keeps undecodable names inside the folder as it keeps
// any other) sees an ordinary path.

#include <QByteArray>
#include <QString>

namespace quorbis {

// The argument as the program uses it: decoded when it is valid UTF-8 or reaches no
// file through its bytes, else the path through a descriptor described above. Call
// from main, before other threads start.
QString ArgumentText(const QByteArray &argument);

// The original bytes of a path ArgumentText gave (also of a path below it, and of
// a file not made yet); the path's UTF-8 otherwise.
QByteArray OriginalPathBytes(const QString &path);

// The path as the user gave it, readable (bad bytes as U+FFFD), for messages and
// for what a catalogue stores as text; path itself when it is no such path.
QString ReadablePath(const QString &path);

// Throws QrbError when the catalogue path given by the user is not valid UTF-8: the
// database engine resolves every path to the file's own and refuses such a name
// ("cannot transliterate"), whatever way leads to it.
void CheckEngineCanName(const QString &catalogue);

// text with every descriptor path ArgumentText gave replaced by its readable form.
QString WithReadablePaths(QString text);

} // namespace quorbis

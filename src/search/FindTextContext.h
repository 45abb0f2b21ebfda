#pragma once
// Looking for a typed text inside an entry's comment, properties or cached text.

#include <QByteArrayView>
#include <QString>

namespace quorbis {

// Searches UTF-8 bytes for pattern. Without matchCase both sides are compared with
// Unicode simple case folding. With wholeWord the match must start at the start of
// the text or after a delimiter and be followed by a delimiter or the end; only the
// ASCII letters and digits are word characters. On a hit returns true and sets
// excerpt to the matched text with up to 60 characters on either side (cut at a
// NUL character), line breaks turned into blanks, trimmed. An empty buffer or
// pattern never matches.
bool FindTextContext(QByteArrayView buffer, const QString &pattern, bool matchCase,
                     bool wholeWord, QString &excerpt);

} // namespace quorbis

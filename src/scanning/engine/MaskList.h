#pragma once
// The list rule of the mask fields (include, exclude, text-cache masks of the scan;
// the name masks of the search).

#include <QString>
#include <QStringList>

namespace quorbis {

// Splits a mask field into masks: commas and blanks or control characters (codes
// 1 to 32) outside double quotes separate; blanks around a comma make one
// separator; ",," and a final "," give an empty mask; "..." groups blanks and
// commas, "" inside it stands for one quote. A semicolon is an ordinary character.
QStringList SplitMaskList(const QString &text);

// The include field as a scan uses it: "*" appended when the text has neither "*"
// nor "?"; then "*" and "*.*" (trimmed) become "" (no filter).
QString NormaliseIncludeMasks(const QString &text);

} // namespace quorbis

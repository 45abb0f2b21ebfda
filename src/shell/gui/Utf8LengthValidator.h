#pragma once
// Keeps a line edit's text within a number of bytes of UTF-8: the catalogue stores
// names in a byte-limited column, so a Cyrillic caption fits half the letters of a
// Latin one. Typing stops at the limit and a pasted text is cut there, never inside
// a character, so the user sees what will be kept.

#include <QValidator>

namespace quorbis {

class Utf8LengthValidator : public QValidator {
    Q_OBJECT
public:
    Utf8LengthValidator(qsizetype maxBytes, QObject *parent);

    State validate(QString &input, int &pos) const override;

private:
    qsizetype m_maxBytes;
};

} // namespace quorbis

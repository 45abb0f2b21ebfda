#include "shell/gui/Utf8LengthValidator.h"

namespace quorbis {

namespace {

// Removes the character (one or two UTF-16 units) that ends at end; its UTF-8 size.
qsizetype RemoveCharacterBefore(QString &text, int end)
{
    int start = end - 1;
    if (start > 0 && text.at(start).isLowSurrogate() && text.at(start - 1).isHighSurrogate())
        --start;
    const qsizetype bytes = QStringView(text).mid(start, end - start).toUtf8().size();
    text.remove(start, end - start);
    return bytes;
}

} // namespace

Utf8LengthValidator::Utf8LengthValidator(qsizetype maxBytes, QObject *parent)
    : QValidator(parent)
    , m_maxBytes(maxBytes)
{
}

QValidator::State Utf8LengthValidator::validate(QString &input, int &pos) const
{
    qsizetype bytes = input.toUtf8().size();
    // What was just typed or pasted stands before the cursor: it gives way first,
    // so that typing at the limit does nothing and a paste keeps what fits.
    pos = qBound(0, pos, static_cast<int>(input.size()));
    while (bytes > m_maxBytes && pos > 0) {
        const int before = static_cast<int>(input.size());
        bytes -= RemoveCharacterBefore(input, pos);
        pos -= before - static_cast<int>(input.size());
    }
    while (bytes > m_maxBytes && !input.isEmpty())
        bytes -= RemoveCharacterBefore(input, static_cast<int>(input.size()));
    return Acceptable;
}

} // namespace quorbis

#pragma once
// What every window's building repeats: the language text of a key, the title of
// the program's message boxes, and named controls with their English captions
// (the window's language section later replaces them by object name).

#include <QAnyStringView>
#include <QString>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace quorbis {

// The text of key ("msg...") in the current language.
QString Text(const char *key);

// The title of the program's message boxes.
QString ProgramTitle();

// objectName and, when given, the English caption of a button, label or check box.
template <class Widget>
void SetupNamed(Widget &widget, QAnyStringView name, const char *caption = nullptr)
{
    widget.setObjectName(name.toString());
    if (caption)
        widget.setText(QString::fromLatin1(caption));
}

// A field's label; its mnemonic moves the focus to buddy.
void SetupLabel(QLabel &label, QAnyStringView name, const char *caption, QWidget *buddy = nullptr);
// A label of running text, broken into lines.
void SetupWrappedLabel(QLabel &label, QAnyStringView name, const char *caption);

// Whether a read-only field takes part in Tab's round.
enum class TabStop { Yes, No };
void SetupReadOnly(QLineEdit &edit, QAnyStringView name, TabStop tab = TabStop::No);

// A command button: Enter presses it only when the window makes it the default.
void SetupButton(QAbstractButton &button, QAnyStringView name, const char *caption);

// A warning box with the text of key (its %1 filled with argument when given)
// over field's window; then the focus goes to field, the one the warning is about.
void WarnAbout(QWidget &field, const char *key, const QString &argument = {});

// A choice list of the lines of the language list key, whose stored values are
// the lines' numbers from 0; false (the list left as it was) when the language
// file gives another number of lines than count.
bool FillNumberedChoices(QComboBox &combo, const char *key, int count);
// The chosen line's number, 0 when none; a number not in the list is ignored.
int NumberedChoice(const QComboBox &combo);
void SetNumberedChoice(QComboBox &combo, int number);

} // namespace quorbis

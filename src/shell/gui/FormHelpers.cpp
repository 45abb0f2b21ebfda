/*
 * Small helpers that set up controls, show warnings and keep numbered choice lists.
 * FillNumberedChoices stores the line numbers as strings in the item data, and NumberedChoice and
 * SetNumberedChoice depend on that form to read and find them.
 */
#include "shell/gui/FormHelpers.h"

#include "shell/Languager.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace quorbis {

QString Text(const char *key)
{
    return TLanguager::Instance().GetText(QString::fromLatin1(key));
}

QString ProgramTitle()
{
    return QStringLiteral("Talvern Quorbis");
}

void SetupLabel(QLabel &label, QAnyStringView name, const char *caption, QWidget *buddy)
{
    SetupNamed(label, name, caption);
    label.setBuddy(buddy);
}

void SetupWrappedLabel(QLabel &label, QAnyStringView name, const char *caption)
{
    SetupNamed(label, name, caption);
    label.setWordWrap(true);
}

void SetupReadOnly(QLineEdit &edit, QAnyStringView name, TabStop tab)
{
    edit.setObjectName(name.toString());
    edit.setReadOnly(true);
    if (tab == TabStop::No)
        edit.setFocusPolicy(Qt::ClickFocus); // Tab goes between the fields one can change
}

void SetupButton(QAbstractButton &button, QAnyStringView name, const char *caption)
{
    SetupNamed(button, name, caption);
    // The auto-default property belongs to QPushButton, so other kinds of button pass through
    // unchanged.
    if (auto *push = qobject_cast<QPushButton *>(&button))
        push->setAutoDefault(false);
}

void WarnAbout(QWidget &field, const char *key, const QString &argument)
{
    // The test is for null, not empty: an empty but non-null argument still replaces %1.
    const QString text = argument.isNull() ? Text(key) : Text(key).arg(argument);
    QMessageBox::warning(field.window(), ProgramTitle(), text);
    field.setFocus();
}

bool FillNumberedChoices(QComboBox &combo, const char *key, int count)
{
    const QStringList lines = TLanguager::Instance().GetLines(QString::fromLatin1(key));
    // Checked before clear, so a wrong count leaves the old lines and the current choice in place.
    if (lines.size() != count)
        return false;
    combo.clear();
    for (int number = 0; number < count; ++number)
        combo.addItem(lines.at(number), QString::number(number));
    return true;
}

int NumberedChoice(const QComboBox &combo)
{
    bool ok = false;
    // Without a current item the data converts to an empty string, toInt fails and the result is
    // 0.
    const int number = combo.currentData().toString().toInt(&ok);
    return ok ? number : 0;
}

void SetNumberedChoice(QComboBox &combo, int number)
{
    // The search must use a string, as the items hold "0", "1" and so on; findData gives -1 for an
    // unknown number and the choice stays.
    const int index = combo.findData(QString::number(number));
    if (index >= 0)
        combo.setCurrentIndex(index);
}

} // namespace quorbis

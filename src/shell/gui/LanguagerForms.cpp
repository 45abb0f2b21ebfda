/*
 * Puts translated texts into a window at run time. TranslateForm reads the lines for the window's
 * object name and passes them one by one to ApplyLine, which finds the target object and picks the
 * setter by property name. Captions depend on the widget's class, hints go to two properties, and
 * other names are looked up through Qt's meta-object system. Lines are applied in order, so a
 * later line for the same property replaces an earlier one.
 */
#include "shell/gui/LanguagerForms.h"

#include "shell/ErrorReport.h"
#include "shell/Languager.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMetaProperty>
#include <QTabWidget>
#include <QWizardPage>

namespace quorbis {

namespace {

const char kTagTranslateForm[] = "{6C093E67-90C9-4BD6-821B-6B7869827C01}";

bool Named(const QString &name, const char *expected)
{
    return name.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

QObject *FindComponent(QWidget &form, const QString &name)
{
    // findChildren searches the whole tree below the window, and the first match is taken, so
    // object names should differ by more than case.
    const QList<QObject *> children = form.findChildren<QObject *>();
    for (QObject *child : children) {
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return child;
    }
    return nullptr;
}

// A page of a tab widget takes its caption as the tab's text.
bool SetTabText(QWidget &page, const QString &text)
{
    // The tab widget is not the direct parent of its pages, as Qt keeps them in an inner stacked
    // widget; hence the walk upwards.
    for (QWidget *parent = page.parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto *tabs = qobject_cast<QTabWidget *>(parent)) {
            const int index = tabs->indexOf(&page);
            // The widget lies inside a page but is not a page itself. The search ends at this
            // nearest tab widget, so an outer one's tab is not renamed.
            if (index < 0)
                return false;
            tabs->setTabText(index, text);
            return true;
        }
    }
    return false;
}

bool SetWidgetCaption(QWidget &widget, const QString &text)
{
    // The order matters for menus: a QMenu is a popup and so counts as a window, and the isWindow
    // branch would otherwise set its window title. Plain widgets fall through to the tab text.
    if (auto *button = qobject_cast<QAbstractButton *>(&widget))
        button->setText(text);
    else if (auto *label = qobject_cast<QLabel *>(&widget))
        label->setText(text);
    else if (auto *group = qobject_cast<QGroupBox *>(&widget))
        group->setTitle(text);
    else if (auto *menu = qobject_cast<QMenu *>(&widget))
        menu->setTitle(text);
    else if (auto *page = qobject_cast<QWizardPage *>(&widget))
        page->setTitle(text);
    else if (widget.isWindow())
        widget.setWindowTitle(text);
    else
        return SetTabText(widget, text);
    return true;
}

void SetCaption(QObject &target, const QString &text)
{
    // A QAction is not a widget, so it needs its own branch.
    if (auto *action = qobject_cast<QAction *>(&target))
        action->setText(text);
    else if (auto *widget = qobject_cast<QWidget *>(&target))
        SetWidgetCaption(*widget, text);
}

void SetHint(QObject &target, const QString &text)
{
    if (auto *action = qobject_cast<QAction *>(&target)) {
        action->setToolTip(text);
        action->setStatusTip(text);
    } else if (auto *widget = qobject_cast<QWidget *>(&target)) {
        widget->setToolTip(text);
        widget->setStatusTip(text);
    }
}

// A writable string property whose name matches without regard to case.
void SetStringProperty(QObject &target, const QString &name, const QString &text)
{
    // The property count includes inherited properties, with base classes first.
    const QMetaObject &meta = *target.metaObject();
    for (int i = 0; i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        // "Text" for a line edit matches its property "text". A property of the same name but
        // another type is passed over and the search goes on.
        if (property.isWritable() && property.metaType().id() == QMetaType::QString
            && Named(name, property.name())) {
            property.write(&target, text);
            return;
        }
    }
}

void ApplyLine(QWidget &form, const FormLine &line)
{
    // The comparison is exact, so "self" would be searched for as an object name.
    QObject *target = line.Component == QStringLiteral("Self")
                          ? &form
                          : FindComponent(form, line.Component);
    // A line for a component the window does not have is skipped, and the remaining lines still
    // apply.
    if (!target)
        return;
    if (Named(line.Property, "Caption"))
        SetCaption(*target, line.Text);
    else if (Named(line.Property, "Hint"))
        SetHint(*target, line.Text);
    else
        SetStringProperty(*target, line.Property, line.Text);
}

} // namespace

void TranslateForm(QWidget &form)
{
    Guarded(kTagTranslateForm, [&] {
        for (const FormLine &line : TLanguager::Instance().ReadFormLines(form.objectName()))
            ApplyLine(form, line);
    });
}

} // namespace quorbis

#pragma once
// Helpers for tests that drive the main window.

#include "browser/DialogMain.h"
#include "browser/WindowParts.h"
#include "support/TestPoll.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QStandardItem>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace quorbis {

// The named child of a window (a test failure when there is none).
template <class Widget>
Widget *Child(QWidget &window, const char *name)
{
    auto *widget = window.findChild<Widget *>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Processes events until the window's catalogue has answered every request; false
// when it has not within the limit.
[[nodiscard]] inline bool Settle(TDialogMain &window, int timeoutMs = 30000)
{
    return QTest::qWaitFor([&window] { return window.Catalogue().Pending() == 0; }, timeoutMs);
}

// Opens the catalogue and waits until its panels are built; the outcome.
inline TDialogMain::OpenResult OpenAndSettle(TDialogMain &window, const QString &fileName)
{
    auto result = std::make_shared<TDialogMain::OpenResult>(TDialogMain::OpenResult::Missing);
    window.OpenDatabase(fileName, [result](TDialogMain::OpenResult outcome) { *result = outcome; });
    EXPECT_TRUE(Settle(window)) << "the open of " << fileName.toStdString() << " did not end";
    return *result;
}

// Shows the window and makes it the active one, so that focus rules apply.
inline void ShowActive(TDialogMain &window)
{
    window.show();
    window.activateWindow();
    (void)QTest::qWaitForWindowActive(&window);
}

// The captions of a tree node's children, in display order.
inline QStringList ChildCaptions(const QStandardItem *node)
{
    QStringList captions;
    for (int row = 0; row < node->rowCount(); ++row)
        captions << node->child(row)->text();
    return captions;
}

// The Name cells of a list's rows, in display order.
inline QStringList RowNames(const QAbstractItemModel &model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.index(row, 0).data().toString();
    return names;
}

// What a message box showed.
struct ShownBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool busyCursor = false; // the wait indicator's hourglass was up while it showed
};

// Answers the next message boxes in turn with buttons and keeps their texts
// (and, when asked, their titles and icons). The poll is done once every button was
// given; it ends with the test at the latest.
inline TestPoll AnswerMessageBoxes(std::vector<QMessageBox::StandardButton> buttons, QStringList *texts = nullptr,
                                   std::vector<ShownBox> *shown = nullptr)
{
    auto next = std::make_shared<std::size_t>(0);
    return TestPoll([buttons, texts, shown, next] {
        if (*next >= buttons.size())
            return true;
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); box && box->isVisible()) {
            if (texts)
                *texts << box->text();
            if (shown)
                shown->push_back({box->windowTitle(), box->text(), box->icon(),
                                  QApplication::overrideCursor() != nullptr});
            // A box without the button (another question than expected) is
            // closed as with Escape, and its text fails the test.
            if (QAbstractButton *button = box->button(buttons.at((*next)++)))
                button->click();
            else
                box->reject();
        }
        return *next >= buttons.size();
    });
}

} // namespace quorbis

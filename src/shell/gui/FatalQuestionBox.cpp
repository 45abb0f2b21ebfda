#include "shell/gui/FatalQuestionBox.h"

#include "shell/ErrorReport.h"
#include "shell/UiThreadWait.h"
#include "shell/WaitIndicator.h"

#include <QApplication>
#include <QMessageBox>

namespace quorbis {

namespace {

bool AskWithBox(const QString &entryText)
{
    // The busy indicator of the failing request would stay over the box and cover
    // its buttons: it steps aside while the user answers.
    const WaitSuspension suspension;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error report"),
                    FatalQuestionText(entryText), QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

void InstallFatalQuestionBox()
{
    // From a worker the box is asked on the UI thread; while that thread ends or
    // waits on a worker the answer is No at once (the failure goes back to its
    // caller, and whatever waits for the worker can go on).
    SetFatalQuestionHandler([](const QString &entryText) {
        return AskOnUiThread([entryText] { return AskWithBox(entryText); }, false);
    });
}

} // namespace quorbis

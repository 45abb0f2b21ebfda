#include "shell/gui/FatalQuestionBox.h"

#include "shell/ErrorReport.h"
#include "shell/ThreadHandOff.h"
#include "shell/WaitIndicator.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

namespace quorbis {

namespace {

bool AskOnUiThread(const QString &entryText)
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
    SetFatalQuestionHandler([](const QString &entryText) {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return false;
        if (QThread::currentThread() == app->thread())
            return AskOnUiThread(entryText);
        bool yes = false;
        CallAndWait(app, [&yes, entryText] { yes = AskOnUiThread(entryText); });
        return yes;
    });
}

} // namespace quorbis

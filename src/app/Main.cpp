// quorbis: the desktop program.

#include "app/QuitOnSignal.h"
#include "browser/DialogMain.h"
#include "catalogue/CatalogueValidation.h"
#include "catalogue/EngineLockFolder.h"
#include "catalogue/QORBDatabase.h"
#include "catalogue/ServerLogins.h"
#include "catalogue/gui/DialogPassword.h"
#include "shell/AppPaths.h"
#include "shell/ErrorReport.h"
#include "shell/gui/CommandFailure.h"
#include "shell/gui/FatalQuestionBox.h"
#include "shell/help/THelpViewer.h"
#include "shell/Languager.h"
#include "shell/StartupCheck.h"
#include "shell/UiThreadWait.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace quorbis {

namespace {

// The last stop of a failure that escaped a handler (each handler catches its own):
// Qt must never see it unwind, so the user is told and the program goes on.
class QuorbisApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            ShowCommandFailure(CurrentExceptionText());
            return false;
        }
    }
};

// "--screenshot FILE": once the start-up is handled, the window's picture goes to
// FILE and the program ends (tools/screenshot). Taken out of the arguments.
QString TakeScreenshotOption(QStringList &arguments)
{
    const qsizetype at = arguments.indexOf(QStringLiteral("--screenshot"));
    if (at < 0 || at + 1 >= arguments.size())
        return {};
    const QString file = arguments.at(at + 1);
    arguments.remove(at, 2);
    return file;
}

TDialogMain *windowOfTheDisplay = nullptr;
QtMessageHandler previousMessageHandler = nullptr;

// Qt ends the process with exit() right after this warning when the X server goes
// away; a running scan stops where it is (what it wrote stays), and the catalogue is
// kept in the recent list and closed (and so committed) first, as a normal end would.
void OnQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && windowOfTheDisplay
        && message.startsWith(QLatin1String("The X11 connection broke")))
        windowOfTheDisplay->EndWithoutDisplay();
    if (previousMessageHandler)
        previousMessageHandler(type, context, message);
}

} // namespace

} // namespace quorbis

using namespace quorbis;

int main(int argc, char *argv[])
{
    const int childCode = RunEngineChildIfAsked(argc, argv);
    if (childCode >= 0)
        return childCode;
    QuorbisApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Talvern"));
    QApplication::setApplicationName(QStringLiteral("Quorbis"));
    QApplication::setApplicationDisplayName(QStringLiteral("Talvern Quorbis"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/quorbis/quorbis.png")));
    InstallFatalQuestionBox();
    TLanguager::Instance().SelectLanguage(TLanguager::FromSettings);
    TLanguager::Instance().ApplyLocale(); // before any other thread starts
    THelpViewer helpViewer; // before any window: every help request of the program ends in it

    PrepareEngineEnvironment();
    QuitOnSignal quitOnSignal;

    const QString folder = AppPaths::WritableFolder();
    PrepareProgramFolder(folder);
    if (!CheckProgramFolder(folder)) {
        QMessageBox::warning(nullptr, QStringLiteral("Talvern Quorbis"),
                             TLanguager::Instance().GetText(QStringLiteral("msgErrAccessRights")));
        return 0;
    }
    // The window asks the passwords of the catalogues it opens itself; this one is
    // for the tools that open another catalogue on a worker thread.
    TQORBDatabase::SetDefaultPasswordRequest(&TDialogPassword::RequestFromAnyThread);
    // As for qrb: a login from the environment serves every server (the server
    // dialog asks otherwise); never from an argument others could read.
    if (qEnvironmentVariableIsSet("QRB_USER"))
        ServerLogins::SetDefault({qEnvironmentVariable("QRB_USER"), qEnvironmentVariable("QRB_PASSWORD")});

    QStringList arguments = app.arguments().mid(1);
    const QString screenshot = TakeScreenshotOption(arguments);
    TDialogMain window;
    windowOfTheDisplay = &window;
    previousMessageHandler = qInstallMessageHandler(OnQtMessage);
    quitOnSignal.SetBeforeQuit([&window] { window.EndWithoutDisplay(); });
    window.show();
    // The command line is handled once the window is shown.
    QTimer::singleShot(0, &window, [&window, arguments, screenshot] {
        window.HandleStartup(arguments);
        if (!screenshot.isEmpty())
            QTimer::singleShot(500, &window, [&window, screenshot] {
                QApplication::exit(window.grab().save(screenshot) ? 0 : 1);
            });
    });
    const int result = QApplication::exec();
    quitOnSignal.SetBeforeQuit({});
    // No event loop runs from here on: a worker's question gets its default.
    SetUiThreadEnding(true);
    qInstallMessageHandler(previousMessageHandler);
    windowOfTheDisplay = nullptr;
    TQORBDatabase::SetDefaultPasswordRequest({});
    return result;
}

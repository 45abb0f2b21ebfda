// quorbis: the desktop program.

#include "browser/DialogMain.h"
#include "shell/AppPaths.h"
#include "shell/FatalQuestionBox.h"
#include "shell/Languager.h"
#include "shell/StartupCheck.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Talvern"));
    QApplication::setApplicationName(QStringLiteral("Quorbis"));
    QApplication::setApplicationDisplayName(QStringLiteral("Talvern Quorbis"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("media-optical"),
                                                 QIcon::fromTheme(QStringLiteral("drive-optical"))));
    InstallFatalQuestionBox();
    TLanguager::Instance().SelectLanguage(TLanguager::FromSettings);

    const QString folder = AppPaths::WritableFolder();
    PrepareProgramFolder(folder);
    if (!CheckProgramFolder(folder)) {
        QMessageBox::warning(nullptr, QStringLiteral("Talvern Quorbis"),
                             TLanguager::Instance().GetText(QStringLiteral("msgErrAccessRights")));
        return 0;
    }

    TDialogMain window;
    window.show();
    // The command line is handled once the window is shown.
    const QStringList arguments = app.arguments().mid(1);
    QTimer::singleShot(0, &window, [&window, arguments] { window.HandleStartup(arguments); });
    return QApplication::exec();
}

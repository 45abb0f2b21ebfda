// quorbis: the desktop program.

#include "browser/DialogMain.h"
#include "shell/AppPaths.h"
#include "shell/ErrorReport.h"
#include "shell/FatalQuestionBox.h"
#include "shell/StartupCheck.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Talvern"));
    QApplication::setApplicationName(QStringLiteral("Quorbis"));
    QApplication::setApplicationDisplayName(QStringLiteral("Talvern Quorbis"));
    InstallFatalQuestionBox();

    const QString folder = AppPaths::WritableFolder();
    PrepareProgramFolder(folder);
    if (!CheckProgramFolder(folder)) {
        QMessageBox::warning(nullptr, QStringLiteral("Talvern Quorbis"),
                             QStringLiteral("msgErrAccessRights"));
        return 0;
    }

    TDialogMain window;
    window.show();
    return QApplication::exec();
}

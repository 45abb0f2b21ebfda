#include "browser/DialogMain.h"

TDialogMain::TDialogMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("DialogMain"));
    setWindowTitle(QStringLiteral("Talvern Quorbis"));
    resize(900, 600);
}

/*
 * Stops exceptions at the handler boundary: RunCommand reports them, then shows their text in a
 * box.
 */
#include "shell/gui/CommandFailure.h"

#include "shell/ErrorReport.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

namespace quorbis {

void ShowCommandFailure(const QString &text) noexcept
{
    try {
        QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Talvern Quorbis"), text);
    } catch (...) {
        // An exception leaving this noexcept function would end the program, so stderr is the last
        // resort.
        std::fputs("A failure could not be shown\n", stderr);
    }
}

void RunCommand(const char *tag, const std::function<void()> &body) noexcept
{
    try {
        body();
    } catch (...) {
        ReportException(tag);
        ShowCommandFailure(CurrentExceptionText());
    }
}

} // namespace quorbis

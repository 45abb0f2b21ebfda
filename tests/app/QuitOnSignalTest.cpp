// A signal (the end of the session, kill) ends the desktop program even while a
// window refuses to close, as the main window does while a scan runs and nobody is
// there to answer its question.

#include "app/QuitOnSignal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>

namespace quorbis {
namespace {

class RefusingWindow : public QDialog {
protected:
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};

TEST(QuitOnSignal, ASignalStopsTheJobsFirstAndEndsEveryEventLoopWithoutAsking)
{
    QuitOnSignal quitOnSignal;
    bool jobsStopped = false;
    quitOnSignal.SetBeforeQuit([&jobsStopped] { jobsStopped = true; });
    RefusingWindow window;
    window.show();
    RefusingWindow wizard;
    bool wizardEnded = false;
    QTimer::singleShot(0, &wizard, [&wizard, &wizardEnded] {
        QTimer::singleShot(100, &wizard, [] { std::raise(SIGTERM); });
        wizard.exec(); // the modal wizard's own loop, as while a scan runs
        wizardEnded = true;
    });
    // Without the signal's end the loops would run on: the test then fails here.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    watchdog.start(30000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(jobsStopped);
    EXPECT_TRUE(wizardEnded);
    quitOnSignal.SetBeforeQuit({});
}

} // namespace
} // namespace quorbis

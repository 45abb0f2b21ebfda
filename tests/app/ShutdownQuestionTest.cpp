// A step that fails while the desktop program ends: its "Close program?" question
// cannot be answered by anyone, so it gets its default (No) at once and the program
// ends. The program's end runs in a process of its own (this test program again),
// so that a deadlock shows as a process that does not end.

#include "browser/DialogMain.h"
#include "catalogue/QORBDatabase.h"
#include "shell/AppPaths.h"
#include "shell/ErrorReport.h"
#include "shell/UiThreadWait.h"
#include "shell/gui/FatalQuestionBox.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

using namespace quorbis;

namespace {

const char kChildVariable[] = "QRB_SHUTDOWN_CHILD";

// The child: the window on an open catalogue, a step that fails once the end has
// begun, then the window's end as the program has it.
TEST(ShutdownChild, AStepFailsWhileTheWindowEnds)
{
    const QByteArray mode = qgetenv(kChildVariable);
    if (mode.isEmpty())
        GTEST_SKIP() << "run by ShutdownQuestion in a process of its own";
    InstallFatalQuestionBox();
    const QString fileName = TestSupport::NewFolder(QStringLiteral("shutdown")) + QStringLiteral("/end.qrb");
    ASSERT_TRUE(TQORBDatabase::CreateDatabase(fileName));
    std::atomic<bool> ending{false};
    {
        TDialogMain window;
        window.show();
        bool opened = false;
        window.OpenDatabase(fileName, [&opened](TDialogMain::OpenResult result) {
            opened = result == TDialogMain::OpenResult::Opened;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return opened && window.Catalogue().Pending() == 0; }, 30000));
        // "waiting": the step fails once the window waits for it; "asked": it fails
        // first and its question is on its way when the wait begins; "ending": the
        // event loop has ended, as after the program's main loop.
        const bool failFirst = mode == "asked";
        window.Catalogue().Post(CatalogueOwner::Wait::None, &window, [&ending, failFirst](TQORBDatabase &) {
            while (!ending)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!failFirst)
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            throw std::runtime_error("failing during the end");
        });
        if (mode == "ending")
            SetUiThreadEnding(true);
        std::puts("TRIGGER");
        std::fflush(stdout);
        ending = true;
        if (failFirst) // no event runs here: the question waits in the queue
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
    } // the window's end waits for the failing step
    SetUiThreadEnding(false);
    // Reported and answered No: the failure went back to its request.
    EXPECT_TRUE(TestSupport::ReadFile(AppPaths::WritableFile(QStringLiteral("errorlog.tmp")))
                    .contains("failing during the end"));
}

TEST(ShutdownQuestion, AStepFailingWhileTheProgramEndsLetsItEnd)
{
    if (!qEnvironmentVariableIsEmpty(kChildVariable))
        GTEST_SKIP() << "the child itself";
    for (const char *mode : {"waiting", "asked", "ending"}) {
        SCOPED_TRACE(mode);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildVariable), QString::fromLatin1(mode));
        // The child ends with a step still failing on the catalogue's thread: what
        // is asked here is that it ends, in time and with 0. A leak check at its exit
        // (sanitizer builds) is this test program's own, not the child's.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ShutdownChild.*")});
        ASSERT_TRUE(child.waitForStarted(10000));
        QByteArray output;
        const QDeadlineTimer started(60000);
        while (!output.contains("TRIGGER") && child.state() == QProcess::Running && !started.hasExpired()) {
            child.waitForReadyRead(100);
            output += child.readAllStandardOutput();
        }
        ASSERT_TRUE(output.contains("TRIGGER")) << output.constData();
        // The step fails 0.3 s after this; the program must end well within 5 s.
        const bool ended = child.waitForFinished(5000);
        if (!ended) {
            child.kill();
            child.waitForFinished(5000);
        }
        output += child.readAllStandardOutput();
        output += child.readAllStandardError();
        ASSERT_TRUE(ended) << "still running 5 s after its end began\n" << output.constData();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << output.constData();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
    }
}

} // namespace

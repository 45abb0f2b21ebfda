// The progress controller of the dialogs with a real dialog and message box: the
// figures polled from a job on another thread, the stop question, the stop wait
// that gives up blocked reads, and a job that ends while the question is up.

#include "shell/gui/JobProgress.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace quorbis;

namespace {

// Once a message box is up: runs whileUp, keeps its text, clicks button.
void AnswerNextBox(QMessageBox::StandardButton button, QString &text, std::function<void()> whileUp = {})
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [poll, button, &text, whileUp] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); box && box->isVisible()) {
            text = box->text();
            if (whileUp)
                whileUp();
            box->button(button)->click();
            *poll = nullptr; // breaks the cycle
            return;
        }
        QTimer::singleShot(20, *poll);
    };
    QTimer::singleShot(20, *poll);
}

TEST(JobProgress, YesStopsTheJobAndTheStopWaitGivesUpItsBlockedReads)
{
    QDialog dialog;
    dialog.show();
    JobProgress job(dialog, "msgInterruptScanning", 20);
    RunProgress shown;
    job.SetRefresh([&shown](const RunProgress &progress) { shown = progress; });
    bool expired = false;
    job.SetStopWait(300, [&expired] { expired = true; });
    const std::shared_ptr<RunControl> control = job.Begin();
    // A job that ignores the stop until its reads are given up (a blocked read).
    std::atomic<bool> ended{false};
    std::thread worker([control, &ended] {
        const JobScope scope(*control);
        while (!control->ReadsAbandoned()) {
            control->Advance(QStringLiteral("file"), 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ended = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.Counter > 0 && shown.Path == QStringLiteral("file"); }, 30000));
    EXPECT_EQ(JobProgress::RunningJobs(), std::vector<JobProgress *>{&job});

    QString question;
    AnswerNextBox(QMessageBox::Yes, question);
    EXPECT_TRUE(job.AskToStop());
    EXPECT_FALSE(question.isEmpty());
    EXPECT_TRUE(job.StopConfirmed());
    EXPECT_TRUE(control->StopRequested());
    EXPECT_TRUE(job.Running()); // until the job's answer arrives
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.load(); }, 30000));
    worker.join();
    EXPECT_TRUE(expired);
    EXPECT_TRUE(shown.Stopping);
    int finished = 0;
    job.Ended([&finished] { ++finished; });
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(job.Running());
    EXPECT_TRUE(JobProgress::RunningJobs().empty());
}

TEST(JobProgress, AJobEndingWhileTheQuestionIsUpFinishesOnceItIsAnswered)
{
    QDialog dialog;
    dialog.show();
    JobProgress job(dialog, "msgInterruptScanning", 20);
    const std::shared_ptr<RunControl> control = job.Begin();
    int finished = 0;
    int finishedWhileUp = -1;
    QString question;
    AnswerNextBox(QMessageBox::No, question, [&] {
        job.Ended([&finished] { ++finished; }); // the job's answer arrives now
        finishedWhileUp = finished;
    });
    EXPECT_FALSE(job.AskToStop());
    EXPECT_EQ(finishedWhileUp, 0);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(control->StopRequested());
    EXPECT_FALSE(job.Running());
    // Asking again after the end does nothing.
    EXPECT_FALSE(job.AskToStop());
}

} // namespace

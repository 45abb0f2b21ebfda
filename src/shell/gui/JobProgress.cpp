/*
 * Follows a job through the RunControl it shares with it: a timer polls the figures, and stop
 * requests go back through the same control. A run goes from Begin to Ended, or to StopWaiting
 * when the dialog gives up on it. Stopping is cooperative: StopNow requests it and starts a
 * single-shot wait, after which blocked reads are abandoned. The stop question runs a nested event
 * loop, so the job can end while it is up; the flags and the saved finish function handle that
 * case.
 */
#include "shell/gui/JobProgress.h"

#include "shell/Languager.h"
#include "shell/gui/Trayer.h"

#include <QMessageBox>
#include <QWidget>

namespace quorbis {

namespace {

constexpr int kDefaultStopWaitMs = 20000;

std::vector<JobProgress *> &RunningList()
{
    static std::vector<JobProgress *> running;
    return running;
}

} // namespace

const std::vector<JobProgress *> &JobProgress::RunningJobs()
{
    return RunningList();
}

void JobProgress::StopAll()
{
    // Walks a copy, because StopNow calls the dialog's refresh function, and a job that ends there
    // would change the list during the loop.
    for (JobProgress *job : std::vector<JobProgress *>(RunningList())) {
        job->StopNow();
        if (job->m_control)
            job->m_control->AbandonReads();
    }
}

void JobProgress::SetRunning(bool running)
{
    m_running = running;
    std::vector<JobProgress *> &list = RunningList();
    // Erasing first keeps a job from being listed twice and moves a restarted one to the end.
    std::erase(list, this);
    if (running)
        list.push_back(this);
}

JobProgress::JobProgress(QWidget &dialog, const char *questionKey, int refreshMs)
    : m_dialog(dialog), m_questionKey(questionKey)
{
    m_poll.setInterval(refreshMs);
    connect(&m_poll, &QTimer::timeout, this, [this] { Refresh(); });
    m_stopWait.setSingleShot(true);
    m_stopWait.setInterval(kDefaultStopWaitMs);
    connect(&m_stopWait, &QTimer::timeout, this, [this] { StopWaitExpired(); });
}

JobProgress::~JobProgress()
{
    // The control is shared, so a job holding its own pointer can still see the request after this
    // object is gone.
    if (m_running && m_control)
        m_control->RequestStop();
    SetRunning(false);
    LeaveTray();
}

void JobProgress::SetStopWait(int ms, std::function<void()> expired)
{
    m_stopWait.setInterval(ms);
    m_stopWaitExpired = std::move(expired);
}

std::shared_ptr<RunControl> JobProgress::Begin(bool quickMode)
{
    // A fresh control per run keeps an earlier run's stop request from reaching this one.
    m_control = std::make_shared<RunControl>();
    m_control->SetQuickMode(quickMode);
    SetRunning(true);
    m_stopConfirmed = false;
    m_endedWhileAsking = nullptr;
    m_clock.start();
    // Shows the first figures at once instead of after a whole polling period.
    Refresh();
    m_poll.start();
    return m_control;
}

void JobProgress::Ended(std::function<void()> finish)
{
    // Drops a late end after StopWaiting, and a second end of the same run.
    if (!m_running)
        return;
    // Cleared before the last Refresh, so the dialog's function already sees Running() as false.
    SetRunning(false);
    m_poll.stop();
    m_stopWait.stop();
    Refresh();
    LeaveTray();
    if (m_asking) {
        m_endedWhileAsking = std::move(finish); // once the question is answered
        return;
    }
    if (finish)
        finish();
}

bool JobProgress::AskToStop()
{
    // Refuses a second question while one is up, and a question about a job already told to stop.
    if (!m_running || m_asking || (m_control && m_control->StopRequested()))
        return false;
    m_asking = true;
    const bool yes = QMessageBox::warning(&m_dialog, QStringLiteral("Talvern Quorbis"),
                                          TLanguager::Instance().GetText(QString::fromLatin1(m_questionKey)),
                                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                     == QMessageBox::Yes;
    m_asking = false;
    if (yes) {
        m_stopConfirmed = true;
        // Tested again because the job may have ended while the box was open.
        if (m_running)
            StopNow();
    }
    if (m_endedWhileAsking) {
        // Moved out and cleared before the call, so a finish that starts a new run does not have
        // its state overwritten afterwards.
        const std::function<void()> finish = std::move(m_endedWhileAsking);
        m_endedWhileAsking = nullptr;
        finish();
    }
    return yes;
}

bool JobProgress::Cancel()
{
    if (!m_running && !m_asking)
        return false;
    // The answer does not matter here: even after No the dialog must stay open for the running
    // job.
    AskToStop();
    return true;
}

void JobProgress::StopNow()
{
    if (!m_running || !m_control)
        return;
    m_control->RequestStop();
    // A repeated stop does not lengthen a wait already under way.
    if (!m_stopWait.isActive())
        m_stopWait.start();
    Refresh();
}

void JobProgress::StopWaiting()
{
    if (m_control)
        m_control->AbandonReads();
    SetRunning(false);
    m_poll.stop();
    m_stopWait.stop();
    // Also discards an end that was held back by an open question.
    m_endedWhileAsking = nullptr;
    LeaveTray();
}

void JobProgress::StopWaitExpired()
{
    // The job did not end by itself: a read or listing that blocks (a scratched
    // disc, a dead mount) is given up and the job ends as after any stop. Its thread
    // is never killed: it owns the catalogue's writes until it returns.
    if (!m_running || !m_control)
        return;
    m_control->AbandonReads();
    if (m_stopWaitExpired)
        m_stopWaitExpired();
}

void JobProgress::MinimizeToTray()
{
    TTrayer &trayer = TTrayer::Instance();
    if (!m_running || !m_control || trayer.IsInTray())
        return;
    m_inTray = true;
    trayer.HideToTray(m_control->ThreadId());
    trayer.SetStopHandler([this] { AskToStop(); });
    Refresh();
}

void JobProgress::LeaveTray()
{
    if (!m_inTray)
        return;
    // Cleared first, so a call that comes back here during the restore returns at once.
    m_inTray = false;
    TTrayer::Instance().RestoreFromTray();
    m_dialog.activateWindow();
}

void JobProgress::Refresh()
{
    if (!m_control)
        return;
    const RunProgress progress = m_control->Read();
    if (m_refresh)
        m_refresh(progress);
    TTrayer &trayer = TTrayer::Instance();
    // Only the job that put the program into the tray sets the tip.
    if (m_inTray && m_tip && trayer.IsInTray())
        trayer.SetTip(m_tip(progress));
}

} // namespace quorbis

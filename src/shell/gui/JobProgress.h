#pragma once
// The one way a dialog shows a long job of the core that runs elsewhere (posted to
// the catalogue's thread, or on a thread of the dialog's own): it polls the job's
// control and hands the figures to the dialog, asks before stopping the job, keeps
// the job's end until a question still up is answered, gives up the job's blocked
// reads when a stop is not followed within the stop wait, and puts the program into
// the tray with the job's thread lowered until the job ends. The dialog gives its
// labels and starts the job with the control Begin returns; nothing else.

#include "shell/RunControl.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace quorbis {

class JobProgress : public QObject {
public:
    using RefreshFunction = std::function<void(const RunProgress &)>;
    using TipFunction = std::function<QString(const RunProgress &)>;

    // dialog: where the question is asked; questionKey: the language file's key of
    // its text; refreshMs: the period of the figures.
    JobProgress(QWidget &dialog, const char *questionKey, int refreshMs);
    // A job still running when the dialog goes (the program ending) is asked to stop.
    ~JobProgress() override;
    JobProgress(const JobProgress &) = delete;
    JobProgress &operator=(const JobProgress &) = delete;

    // Fills the dialog's figures; called at every refresh and once at the end.
    void SetRefresh(RefreshFunction refresh) { m_refresh = std::move(refresh); }
    // The tray icon's tip while the program is in the tray.
    void SetTrayTip(TipFunction tip) { m_tip = std::move(tip); }
    // How long a confirmed stop may take before the job's blocked reads are given up
    // (then expired is called, when given).
    void SetStopWait(int ms, std::function<void()> expired = {});

    // A new run: a fresh control (its quick mode as given), the clock and the polling
    // started. The dialog starts the job with it.
    std::shared_ptr<RunControl> Begin(bool quickMode = false);
    // The job's answer has arrived (on the dialog's thread): polling ends, the figures
    // are shown a last time, the program leaves the tray; finish runs now, or once a
    // stop question still up has been answered.
    void Ended(std::function<void()> finish);

    // Cancel, Escape or the close button while running: asks whether to stop (once at
    // a time); Yes stops the job and starts the stop wait. True when confirmed.
    bool AskToStop();
    // Cancel, Escape or the close button of the dialog: while the job runs or its
    // question is up, asks (as AskToStop) and returns true — the dialog stays until
    // the job has ended; false when there is nothing to stop and it may close.
    bool Cancel();
    // Stops without asking (the program ends, the display went away).
    void StopNow();
    // The dialog stops waiting for a stopped job (it closes): no figures, no end
    // handling any more; the job's late end is ignored.
    void StopWaiting();
    // Minimize: the program goes into the tray while the job runs.
    void MinimizeToTray();
    void Refresh();

    // The jobs of the program's dialogs that are running, the latest last (the
    // user-interface thread's own list).
    static const std::vector<JobProgress *> &RunningJobs();
    // Every running job stopped at once, its blocked reads given up (the display
    // went away: nobody can answer, nothing is waited for).
    static void StopAll();

    bool Running() const { return m_running; }
    bool Asking() const { return m_asking; }
    bool StopConfirmed() const { return m_stopConfirmed; }
    // The run's control (null before the first Begin).
    RunControl *Control() const { return m_control.get(); }
    std::int64_t ElapsedMs() const { return m_clock.isValid() ? m_clock.elapsed() : 0; }

private:
    void StopWaitExpired();
    void LeaveTray();
    void SetRunning(bool running);

    QWidget &m_dialog;
    const char *const m_questionKey;
    RefreshFunction m_refresh;
    TipFunction m_tip;
    std::function<void()> m_stopWaitExpired;
    std::shared_ptr<RunControl> m_control;
    QElapsedTimer m_clock;
    QTimer m_poll;
    QTimer m_stopWait;
    std::function<void()> m_endedWhileAsking;
    bool m_running = false;
    bool m_asking = false;
    bool m_stopConfirmed = false;
    bool m_inTray = false; // this job put the program into the tray
};

} // namespace quorbis

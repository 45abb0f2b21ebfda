#pragma once
// SIGTERM (the end of the desktop session, kill), SIGINT and SIGHUP end the program
// the normal way: a running job stops (what it wrote stays), the event loops end
// without asking anybody (nobody may be there to answer), the window closes its
// catalogue (which commits) and the process exits. The embedded engine takes SIGINT and SIGTERM
// for itself once loaded; it asks the program first, and the program says no and
// quits in its own time.

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace quorbis {

class QuitOnSignal : public QObject {
    Q_OBJECT
public:
    // One per process, on the UI thread, before the first catalogue is opened.
    QuitOnSignal();
    ~QuitOnSignal() override;
    QuitOnSignal(const QuitOnSignal &) = delete;
    QuitOnSignal &operator=(const QuitOnSignal &) = delete;

    // Runs on the UI thread when a signal came, before the event loops end: the
    // window stops its jobs there. Empty: nothing before.
    void SetBeforeQuit(std::function<void()> beforeQuit) { m_beforeQuit = std::move(beforeQuit); }

private:
    void OnSignal();

    int m_pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void()> m_beforeQuit;
};

} // namespace quorbis

#include "app/QuitOnSignal.h"

#include "catalogue/EngineInterrupts.h"

#include <QCoreApplication>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace quorbis {

namespace {

// The write end of the pipe: a signal handler may only write(2).
int signalPipe = -1;

void WakeUp()
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe, &byte, 1);
}

extern "C" void OnProcessSignal(int)
{
    WakeUp();
}

// Called by the engine on SIGINT or SIGTERM: keep the engine, quit ourselves.
bool OnEngineSignal()
{
    WakeUp();
    return true;
}

} // namespace

QuitOnSignal::QuitOnSignal()
{
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    signalPipe = m_pipe[1];
    m_notifier = std::make_unique<QSocketNotifier>(m_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &QuitOnSignal::OnSignal);
    struct sigaction action {};
    action.sa_handler = OnProcessSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    SetEngineInterruptHandler(OnEngineSignal);
}

QuitOnSignal::~QuitOnSignal()
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        std::signal(signal, SIG_DFL);
    m_notifier.reset();
    signalPipe = -1;
    for (const int fd : m_pipe)
        if (fd >= 0)
            ::close(fd);
}

void QuitOnSignal::OnSignal()
{
    char bytes[16];
    while (::read(m_pipe[0], bytes, sizeof bytes) > 0) {
    }
    if (m_beforeQuit)
        m_beforeQuit();
    // exit, not quit: quit asks the windows to close, and a window with a job
    // running would ask the user, who may not be there.
    QCoreApplication::exit(0);
}

} // namespace quorbis

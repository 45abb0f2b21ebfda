/*
 * Starts a program on a pseudo-terminal and collects in m_seen what it writes. WaitForOutput and
 * WaitForEnd both read the terminal and append to that buffer, so text that arrives during one
 * call is there for the next. The destructor kills and reaps a program that WaitForEnd has not
 * seen end.
 */
#include "support/TerminalProcess.h"

#include <QFile>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace quorbis {

namespace TestSupport {

TerminalProcess::TerminalProcess(const QString &program, const QStringList &args)
{
    // Everything the child needs is made before the fork: after it only exec runs.
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString &arg : args)
        words.push_back(arg.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // The parent gets the child's pid and the terminal's master end. A child whose exec fails
    // exits with 127, so Started() is true even for a program that does not exist.
    m_pid = ::forkpty(&m_terminal, nullptr, nullptr, nullptr);
    if (m_pid == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
}

TerminalProcess::~TerminalProcess()
{
    if (m_pid > 0 && !m_ended) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_terminal >= 0)
        ::close(m_terminal);
}

bool TerminalProcess::WaitForOutput(const std::function<bool(const QByteArray &)> &done, int timeoutMs)
{
    constexpr int kStepMs = 50;
    pollfd output{m_terminal, POLLIN, 0};
    // A round counts as 50 ms even when output came sooner: a limit of 1000 allows at most 20
    // reads.
    for (int waited = 0; !done(m_seen) && waited < timeoutMs; waited += kStepMs) {
        if (::poll(&output, 1, kStepMs) <= 0)
            continue;
        char buffer[512];
        const ssize_t got = ::read(m_terminal, buffer, sizeof buffer);
        if (got <= 0)
            break; // the program closed the terminal (it ended)
        m_seen.append(buffer, got);
    }
    return done(m_seen);
}

bool TerminalProcess::Type(const QByteArray &keys)
{
    return ::write(m_terminal, keys.constData(), static_cast<size_t>(keys.size())) == keys.size();
}

int TerminalProcess::WaitForEnd(int timeoutMs)
{
    constexpr int kStepMs = 50;
    int status = 0;
    for (int waited = 0; waited < timeoutMs; waited += kStepMs) {
        // The terminal is drained meanwhile: a program blocked writing to a full
        // terminal would never end.
        char buffer[512];
        pollfd output{m_terminal, POLLIN, 0};
        if (::poll(&output, 1, 0) > 0) {
            const ssize_t got = ::read(m_terminal, buffer, sizeof buffer);
            if (got > 0)
                m_seen.append(buffer, got);
        }
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // Keeps the destructor from signalling a pid that is already reaped and may by then
            // belong to another process.
            m_ended = true;
            return status;
        }
        ::usleep(kStepMs * 1000);
    }
    return -1;
}

} // namespace TestSupport

} // namespace quorbis

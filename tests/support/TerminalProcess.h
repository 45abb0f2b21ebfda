#pragma once
// A program run on a pseudo-terminal, as a user at a shell runs it: what it prints
// only on a terminal (prompts, progress) can be waited for, and keys can be pressed.

#include <QByteArray>
#include <QStringList>
#include <functional>
#include <sys/types.h>

namespace quorbis {

namespace TestSupport {

class TerminalProcess
{
public:
    TerminalProcess(const QString &program, const QStringList &args);
    ~TerminalProcess();
    TerminalProcess(const TerminalProcess &) = delete;
    TerminalProcess &operator=(const TerminalProcess &) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    // Reads the terminal until done(everything seen so far) holds, the program closes
    // it or timeoutMs passes; returns whether done held.
    bool WaitForOutput(const std::function<bool(const QByteArray &)> &done, int timeoutMs);
    const QByteArray &Seen() const { return m_seen; }
    bool Type(const QByteArray &keys);
    // Waits for the program to end; its wait status, or -1 when it did not end in
    // time (it is then killed).
    int WaitForEnd(int timeoutMs);

private:
    pid_t m_pid = -1;
    int m_terminal = -1;
    bool m_ended = false;
    QByteArray m_seen;
};

} // namespace TestSupport

} // namespace quorbis

/*
 * Shows and stops a long job from a side thread, and turns the job's outcome into an exit code or
 * an error. The watch's thread wakes every 100 ms, passes Ctrl+C or an engine failure on to the
 * job's RunControl and redraws the progress line, while the job runs on the thread that made the
 * watch. CheckedSourcePassword belongs before a watch, since it may prompt on the same terminal,
 * and ToolExit after it, when the line has been cleared.
 */
#include "cli/CliToolRun.h"

#include "cli/CliCatalogue.h"
#include "cli/CliCommand.h"
#include "cli/CliFailureWatch.h"
#include "shell/ErrorReport.h"

#include <QTime>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace quorbis {

namespace {

constexpr std::chrono::milliseconds kWatchPeriod{100};
constexpr qsizetype kPathRoom = 60;

} // namespace

// The thread starts inside the initialiser list and reads the other members at once. That works
// because m_thread is declared last in the class and so is initialised last; keep it there.
CliToolWatch::CliToolWatch(RunControl &progress, QString unit)
    : m_progress(progress)
    , m_unit(std::move(unit))
    , m_showProgress(::isatty(STDERR_FILENO) != 0)
    , m_start(std::chrono::steady_clock::now())
    , m_thread([this](const std::stop_token &stop) { Watch(stop); })
{
    // Stops the job at the moment of the failure instead of at the next 100 ms tick, then leaves
    // the answer to the handler that was there before, or answers false when there was none.
    m_previousHandler = SetFatalQuestionHandler([this](const QString &entryText) {
        m_progress.RequestStop();
        return m_previousHandler ? m_previousHandler(entryText) : false;
    });
}

CliToolWatch::~CliToolWatch()
{
    // The join comes first: only then may this thread read m_lineShown, and no new line can appear
    // after the clearing below.
    m_thread.request_stop();
    m_thread.join();
    if (m_lineShown) {
        std::fputs("\r\x1b[K", stderr);
        std::fflush(stderr);
    }
    SetFatalQuestionHandler(m_previousHandler);
}

void CliToolWatch::Watch(const std::stop_token &stop)
{
    std::mutex lock;
    std::condition_variable_any wake;
    std::unique_lock hold(lock);
    // wait_for returns the predicate's value: false after each 100 ms, which runs the body, and
    // true once a stop is requested, which also wakes it early. Nothing else notifies, so the
    // mutex can be local.
    while (!wake.wait_for(hold, stop, kWatchPeriod, [&stop] { return stop.stop_requested(); })) {
        if (CliCancelRequested() || CliFailureCount() > 0)
            m_progress.RequestStop();
        ShowLine();
    }
}

void CliToolWatch::ShowLine()
{
    const RunProgress state = m_progress.Read();
    // Nothing before the first entry: a password prompt may stand on the line.
    if (!m_showProgress || state.Counter == 0)
        return;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start);
    QString path = m_progress.StopRequested() ? QStringLiteral("stopping...") : state.Path;
    // The end of the path is kept because it holds the file name: an 80-character path becomes
    // "..." and its last 57 characters, 60 in all.
    if (path.size() > kPathRoom)
        path = QStringLiteral("...") + path.right(kPathRoom - 3);
    // The carriage return and the erase code wipe the previous line first, so a shorter one leaves
    // no remains.
    const QString line = QStringLiteral("\r\x1b[K%1 %2  %3  %4")
                             .arg(state.Counter)
                             .arg(m_unit)
                             .arg(QTime(0, 0).addMSecs(static_cast<int>(elapsed.count())).toString(QStringLiteral("HH:mm:ss")),
                                  path);
    std::fputs(line.toUtf8().constData(), stderr);
    std::fflush(stderr);
    m_lineShown = true;
}

PasswordRequest CheckedSourcePassword(const CliContext &context, const QString &fileName, CliAccess access)
{
    CheckCatalogueFree(fileName, access);
    PrepareServerLogin(context, fileName);
    CliPasswordState state;
    const PasswordRequest ask = CliPasswordRequest(context, state);
    QString given;
    TQORBDatabase probe;
    // Wraps the usual request to keep a copy of the password it gave; if the engine asks more than
    // once, the last answer counts. It stays empty when nobody is asked.
    probe.SetPasswordRequest([&ask, &given](const QString &name, QString &password) {
        const bool answered = ask(name, password);
        given = password;
        return answered;
    });
    if (!probe.Open(fileName, TQORBDatabase::Access::ReadOnly))
        ThrowOpenRefused(state, fileName, probe.LastOpenResult());
    // A file the engine found fault with is not copied: the copy could miss a part.
    if (CliFailureCount() > 0)
        throw QrbError(QStringLiteral("%1; the catalogue may be damaged: run 'qrb repair %2' first")
                           .arg(CliFirstFailure(), fileName));
    // The password is captured by value, since this function's locals are gone when the tool calls
    // the request.
    return [given](const QString &, QString &password) {
        password = given;
        return true;
    };
}

int ToolExit(JobResult result, const QString &fileName, const QString &failedText)
{
    switch (result) {
    case JobResult::Ok:
        return ExitOk;
    case JobResult::Cancelled:
        return ExitCancelled;
    case JobResult::InUse:
        throw QrbError(QStringLiteral("the catalogue is in use: %1").arg(fileName));
    case JobResult::LocalOnly:
        throw QrbError(QStringLiteral("the catalogue is on a server: this tool works on a local file; run it on "
                                      "the server's machine while no client has the catalogue open: %1")
                           .arg(fileName));
    case JobResult::Failed:
        break;
    }
    // Failed ends here, as would a result the switch does not name.
    throw QrbError(failedText);
}

} // namespace quorbis

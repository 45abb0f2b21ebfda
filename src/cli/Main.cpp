// qrb: the catalogue operations of the desktop program for scripts and terminals.

#include "cli/CliCommand.h"
#include "catalogue/CatalogueValidation.h"
#include "catalogue/EngineInterrupts.h"
#include "catalogue/EngineLockFolder.h"
#include "cli/CliCatalogue.h"
#include "cli/CliFailureWatch.h"
#include "cli/CliPathArgument.h"
#include "shell/ErrorReport.h"
#include "shell/ShrUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <atomic>
#include <pthread.h>
#include <thread>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace quorbis {

namespace {

std::atomic<bool> cancelRequested{false};

// Ctrl+C and SIGTERM are taken by one thread of its own: they are blocked before any
// other thread starts, so they never land in one of the engine's threads (a wait of
// the engine interrupted by one left a later detach spinning) nor run the engine's
// own handler, which would shut the engine down under an open attachment and is not
// even there before the first attachment. The first signal asks the command to stop
// between entries (and ends a validation's child); a second one ends the program the
// usual way.
void WatchInterrupts()
{
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigaddset(&interrupt, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &interrupt, nullptr);
    std::thread([interrupt] {
        int signal = 0;
        while (sigwait(&interrupt, &signal) == 0 && !cancelRequested.exchange(true)) {
        }
        std::signal(signal, SIG_DFL);
        pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr);
        std::raise(signal);
    }).detach();
}

// A signal the engine itself takes asks first: like Ctrl+C, the first one only asks
// the command to stop, a second one lets the engine shut down.
bool OnEngineInterrupt()
{
    static std::atomic<int> presses{0};
    cancelRequested = true;
    return ++presses == 1;
}

// Every command of the contract, in the order of the manual.
const char *const kCommandOrder[] = {
    "create", "scan", "mkdir", "ls", "tree", "show", "attach", "edit", "rm", "mv", "path",
    "search", "dupes", "total", "report", "export", "import", "compress", "repair", "password", "info"};

void PrintUsage(QTextStream &out)
{
    out << "Usage: qrb [--user NAME] [--password-file FILE | --password TEXT] [--lang en|ru] COMMAND [ARGS] "
           "[OPTIONS]\n"
           "       qrb --help | --version | COMMAND --help\n\n"
           "Commands:\n";
    for (const char *name : kCommandOrder) {
        const CliCommandInfo *info = CliRegistry::Find(QString::fromLatin1(name));
        if (info)
            out << "  " << info->synopsis.leftJustified(44) << ' ' << info->summary << '\n';
        else
            out << "  " << QString::fromLatin1(name).leftJustified(44) << " (not in this build)\n";
    }
    out << "\nGlobal options:\n"
           "  --password-file FILE  password of a protected catalogue: the file's first line\n"
           "  --password TEXT   the password itself (other users can see it in the process\n"
           "                    list: prefer --password-file or QRB_PASSWORD)\n"
           "  --user NAME       user on a catalogue's server (else QRB_USER); a CATALOGUE named\n"
           "                    HOST[/PORT]:PATH-OR-ALIAS is opened on that server, with the\n"
           "                    password of --password-file, QRB_PASSWORD or a prompt\n"
           "  --lang en|ru      language of messages\n"
           "  --json            machine-readable output where a command offers it\n"
           "\nExit status: 0 success, 1 failure, 2 wrong usage, 130 cancelled.\n";
}

// The first line of the file, without its line end.
QString ReadPasswordFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw QrbError(QStringLiteral("cannot read the password file %1: %2").arg(path, file.errorString()));
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

// Ends a command on the failures reported while it ran: the first one's message, exit 1.
int FailedByReport(const QString &commandName, QTextStream &err)
{
    const int count = CliFailureCount();
    err << "qrb " << commandName << ": " << CliFirstFailure();
    if (count > 1)
        err << " (" << count - 1 << " more in the error log)";
    err << '\n';
    return ExitFailed;
}

void PrintCommandHelp(const CliCommandInfo &info, QTextStream &out)
{
    out << "Usage: qrb " << info.synopsis << "\n" << info.summary << "\n";
    if (!info.help.isEmpty())
        out << "\n" << info.help << (info.help.endsWith(QLatin1Char('\n')) ? "" : "\n");
}

// The program's end after a reported failure. After a write the engine refused (a
// full disk) its transactions cannot end, and its own exit handler then crashes on
// them; what was committed is on disk already, so the process ends without it.
[[noreturn]] void EndAfterFailure(int code, QTextStream &out, QTextStream &err)
{
    out.flush();
    err.flush();
    std::fflush(nullptr);
    std::_Exit(code);
}

// Runs the command; a failure the engine reported while it ran fails it (exit 1) even
// when the command itself went on to its end.
int RunCommand(const CliCommandInfo &command, const QString &commandName, CliContext &context)
{
    QTextStream &err = context.err;
    try {
        const int code = command.handler(context);
        return CliFailureCount() > 0 ? FailedByReport(commandName, err) : code;
    } catch (const CliUsageError &e) {
        err << "qrb " << commandName << ": " << e.what() << "\nUsage: qrb " << command.synopsis
            << '\n';
        return ExitUsage;
    } catch (const CliCancelled &) {
        return ExitCancelled;
    } catch (...) {
        // A failure the engine reported is the cause of whatever followed it, unless
        // the command's own message already tells it.
        const QString text = WithReadablePaths(CurrentExceptionText());
        if (CliFailureCount() > 0 && !text.contains(CliFirstFailure()))
            return FailedByReport(commandName, err);
        err << "qrb " << commandName << ": " << text << '\n';
        return ExitFailed;
    }
}

// Blanks the value of every --password in the process's own argument memory, which
// is what other users see of it (ps, /proc/PID/cmdline). Called once the arguments
// have been copied, before anything else can take time.
void WipePasswordArguments(int argc, char *argv[])
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--password") == 0) {
            char *value = argv[++i];
            std::memset(value, 0, std::strlen(value));
        }
    }
}

} // namespace

bool CliCancelRequested()
{
    return cancelRequested.load();
}

} // namespace quorbis

using namespace quorbis;

int main(int argc, char *argv[])
{
    const int childCode = RunEngineChildIfAsked(argc, argv);
    if (childCode >= 0)
        return childCode;
    WatchInterrupts(); // before any other thread starts
    QCoreApplication app(argc, argv);
    // The arguments as their bytes (QCoreApplication::arguments() decodes them lossily).
    QStringList rest;
    for (int i = 1; i < argc; ++i)
        rest << ArgumentText(QByteArray(argv[i]));
    WipePasswordArguments(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Talvern"));
    QCoreApplication::setApplicationName(QStringLiteral("Quorbis"));
    PrepareEngineEnvironment();
    QTextStream out(stdout);
    QTextStream err(stderr);
    SetEngineInterruptHandler(OnEngineInterrupt);
    InstallCliFailureWatch();

    CliContext context{{}, false, qEnvironmentVariable("QRB_PASSWORD"),
                       qEnvironmentVariableIsSet("QRB_PASSWORD"), qEnvironmentVariable("QRB_USER"), out, err};
    QString commandName;
    QString passwordFile;
    bool wantHelp = false;
    try {
        // Global options may stand before the command and, like --json, after it.
        for (qsizetype i = 0; i < rest.size(); ++i) {
            const QString arg = rest.at(i);
            const auto takeValue = [&]() {
                if (i + 1 >= rest.size())
                    throw CliUsageError(QStringLiteral("option %1 needs a value").arg(arg));
                const QString value = rest.at(i + 1);
                rest.remove(i, 2);
                --i;
                return value;
            };
            if (arg == QStringLiteral("--password")) {
                context.password = takeValue();
                context.passwordGiven = true;
                err << "qrb: warning: other users can see a password given with --password in the "
                       "process list; use --password-file or QRB_PASSWORD\n";
            } else if (arg == QStringLiteral("--user")) {
                context.user = takeValue();
            } else if (arg == QStringLiteral("--password-file")) {
                passwordFile = takeValue();
            } else if (arg == QStringLiteral("--lang")) {
                const QString lang = takeValue();
                if (lang != QStringLiteral("en") && lang != QStringLiteral("ru"))
                    throw CliUsageError(QStringLiteral("--lang takes en or ru"));
                qputenv("QRB_LANG", lang.toUtf8());
            } else if (arg == QStringLiteral("--json")) {
                context.json = true;
                rest.remove(i--);
            } else if (arg == QStringLiteral("--help") || arg == QStringLiteral("-h")) {
                wantHelp = true;
                rest.remove(i--);
            } else if (arg == QStringLiteral("--version") && commandName.isEmpty()) {
                out << "qrb " << GetProgramVersion() << '\n';
                return ExitOk;
            } else if (commandName.isEmpty() && !arg.startsWith(QStringLiteral("--"))) {
                commandName = arg;
                rest.remove(i--);
            }
        }
    } catch (const CliUsageError &e) {
        err << "qrb: " << e.what() << '\n';
        return ExitUsage;
    }
    if (!passwordFile.isEmpty()) {
        try {
            context.password = ReadPasswordFile(passwordFile);
            context.passwordGiven = true;
        } catch (const QrbError &e) {
            err << "qrb: " << e.Text() << '\n';
            return ExitFailed;
        }
    }

    SetCliServerLogin(context);

    if (commandName.isEmpty()) {
        PrintUsage(wantHelp ? out : err);
        return wantHelp ? ExitOk : ExitUsage;
    }
    const CliCommandInfo *command = CliRegistry::Find(commandName);
    if (!command) {
        const bool known = std::find(std::begin(kCommandOrder), std::end(kCommandOrder),
                                     commandName.toStdString()) != std::end(kCommandOrder);
        err << "qrb: " << (known ? QStringLiteral("the command %1 is not in this build")
                                 : QStringLiteral("unknown command %1")).arg(commandName)
            << "\nTry 'qrb --help'.\n";
        return known ? ExitFailed : ExitUsage;
    }
    if (wantHelp) {
        PrintCommandHelp(*command, out);
        return ExitOk;
    }
    context.args = rest;
    const int code = RunCommand(*command, commandName, context);
    if (CliFailureCount() > 0)
        EndAfterFailure(code, out, err);
    return code;
}

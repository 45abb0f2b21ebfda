// qrb: the catalogue operations of the desktop program for scripts and terminals.

#include "cli/CliCommand.h"
#include "catalogue/EngineInterrupts.h"
#include "shell/ErrorReport.h"
#include "shell/ShrUtils.h"

#include <QCoreApplication>
#include <QTextStream>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

std::atomic<bool> cancelRequested{false};

extern "C" void OnInterrupt(int)
{
    // A second Ctrl+C ends the program the usual way.
    if (cancelRequested.exchange(true))
        std::signal(SIGINT, SIG_DFL);
}

// Once the engine is loaded it receives Ctrl+C: the first press only asks the
// command to stop between entries, a second one lets the engine shut down.
bool OnEngineInterrupt()
{
    static std::atomic<int> presses{0};
    cancelRequested = true;
    return ++presses == 1;
}

// Every command of the contract, in the order of the manual.
const char *const kCommandOrder[] = {
    "create", "scan", "mkdir", "ls", "tree", "show", "attach", "edit", "rm", "mv", "path",
    "search", "total", "report", "export", "import", "compress", "repair", "password", "info"};

void PrintUsage(QTextStream &out)
{
    out << "Usage: qrb [--password TEXT] [--lang en|ru] COMMAND [ARGS] [OPTIONS]\n"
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
           "  --password TEXT   password of a protected catalogue (or QRB_PASSWORD)\n"
           "  --lang en|ru      language of messages\n"
           "  --json            machine-readable output where a command offers it\n"
           "\nExit status: 0 success, 1 failure, 2 wrong usage, 130 cancelled.\n";
}

void PrintCommandHelp(const CliCommandInfo &info, QTextStream &out)
{
    out << "Usage: qrb " << info.synopsis << "\n" << info.summary << "\n";
    if (!info.help.isEmpty())
        out << "\n" << info.help << (info.help.endsWith(QLatin1Char('\n')) ? "" : "\n");
}

} // namespace

bool CliCancelRequested()
{
    return cancelRequested.load();
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Talvern"));
    QCoreApplication::setApplicationName(QStringLiteral("Quorbis"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    std::signal(SIGINT, OnInterrupt);
    SetEngineInterruptHandler(OnEngineInterrupt);

    QStringList rest = app.arguments().mid(1);
    CliContext context{{}, false, qEnvironmentVariable("QRB_PASSWORD"),
                       qEnvironmentVariableIsSet("QRB_PASSWORD"), out, err};
    QString commandName;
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
    try {
        return command->handler(context);
    } catch (const CliUsageError &e) {
        err << "qrb " << commandName << ": " << e.what() << "\nUsage: qrb " << command->synopsis
            << '\n';
        return ExitUsage;
    } catch (...) {
        err << "qrb " << commandName << ": " << CurrentExceptionText() << '\n';
        return ExitFailed;
    }
}

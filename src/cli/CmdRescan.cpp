// qrb rescan CATALOGUE ID [PATH]

#include "cli/CliCatalogue.h"
#include "cli/CliFailureWatch.h"
#include "cli/CliOutput.h"
#include "cli/CliToolRun.h"
#include "scanning/chain/FileInfoChain.h"
#include "scanning/engine/Rescan.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <unistd.h>

namespace quorbis {

namespace {

// The progress line on a terminal: names looked at and the current path, rewritten
// at most every so often so that the terminal does not slow the walk down.
int RescanCommand(CliContext &context)
{
    const CliArgs args(context.args, {});
    if (args.Positional().size() < 2 || args.Positional().size() > 3)
        throw CliUsageError(QStringLiteral("give the catalogue, the volume folder's ID and, if it moved, its path"));
    const std::int32_t id = args.IdAt(1, 0);
    auto db = OpenCatalogue(context, args.Positional(0), CliAccess::Write);
    Rescan rescan(*db, id, RunFileInfoChain);
    bool completed = false;
    {
        // A failure the engine reported ends the walk between names as Ctrl+C does;
        // the command then fails with its message.
        RunControl control;
        const CliToolWatch watch(control, QStringLiteral("scanned"));
        completed = rescan.Run(args.Positional(2), ScanSettings{}, control);
    }
    ThrowIfFailureReported();
    if (!rescan.UsedStoredOptions())
        context.err << "no scan options were kept for this volume; it was rescanned with the defaults\n";
    const RescanSummary &summary = rescan.Summary();
    if (context.json) {
        PrintJson(context.out, QJsonObject{{QStringLiteral("added"), static_cast<qint64>(summary.Added)},
                                           {QStringLiteral("changed"), static_cast<qint64>(summary.Changed)},
                                           {QStringLiteral("removed"), static_cast<qint64>(summary.Removed)},
                                           {QStringLiteral("unchanged"), static_cast<qint64>(summary.Unchanged)},
                                           {QStringLiteral("completed"), completed}});
    } else {
        context.out << QStringLiteral("added %1, changed %2, removed %3, unchanged %4\n")
                           .arg(summary.Added)
                           .arg(summary.Changed)
                           .arg(summary.Removed)
                           .arg(summary.Unchanged);
    }
    return completed ? ExitOk : ExitCancelled;
}

const CliRegistration registration(
    {QStringLiteral("rescan"), QStringLiteral("rescan CATALOGUE ID [PATH]"),
     QStringLiteral("scans the volume folder ID again and updates it in place; prints the summary"),
     QStringLiteral("  PATH     where the volume is now (default: the path it was scanned from)\n"
                    "  entries keep their IDs, unchanged files are not read again, comments\n"
                    "  written by the user stay; the options are those of the first scan\n"
                    "  (the defaults for a volume scanned before they were kept)\n"
                    "  --json   {\"added\":N,\"changed\":N,\"removed\":N,\"unchanged\":N,\"completed\":B}"),
     RescanCommand});

} // namespace

} // namespace quorbis

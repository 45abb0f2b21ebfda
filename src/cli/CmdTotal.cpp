// qrb total CATALOGUE [ID]

#include "cli/CliCatalogue.h"
#include "cli/CliOutput.h"
#include "cli/CliToolRun.h"

namespace quorbis {

namespace {

// TotalSize returns just how the run ended. The sums themselves are left in progress, which is why
// it is read after the call.
int Total(CliContext &context)
{
    std::int32_t id = 0;
    const CliArgs args(context.args, {});
    auto db = OpenBranch(context, args, id);
    RunControl progress;
    // Starts as Failed, so nothing counts as a success until TotalSize has returned.
    JobResult result = JobResult::Failed;
    {
        // The inner block ends the watch before anything is printed. progress is declared outside
        // it because the watch refers to it and the counters are needed afterwards.
        const CliToolWatch watch(progress);
        result = TotalSize(*db, id, progress);
    }
    // Any result but Ok leaves here, so a partial sum is not printed as if it were the total.
    if (result != JobResult::Ok)
        return ToolExit(result, args.Positional(0), QStringLiteral("cannot add up the sizes"));
    const RunProgress total = progress.Read();
    if (context.json) {
        PrintJson(context.out, QJsonObject{{QStringLiteral("entries"), static_cast<qint64>(total.Counter)},
                                           {QStringLiteral("size"), static_cast<qint64>(total.Total)}});
    } else {
        context.out << QStringLiteral("%1 (%2), %3 entries\n")
                           .arg(FormatKBMB(total.Total), FormatBytes(total.Total))
                           .arg(total.Counter);
    }
    return ExitOk;
}

const CliRegistration registration(
    {QStringLiteral("total"), QStringLiteral("total CATALOGUE [ID]"),
     QStringLiteral("total size and entry count of the branch"),
     QStringLiteral("  every entry below ID counts, folders included\n"
                    "  --json   {\"entries\":N,\"size\":N}"),
     Total});

} // namespace

} // namespace quorbis

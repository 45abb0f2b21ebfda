// qrb compress CATALOGUE

#include "cli/CliCatalogue.h"
#include "cli/CliToolRun.h"

namespace quorbis {

namespace {

int Compress(CliContext &context)
{
    const CliArgs args(context.args, {});
    if (args.Positional().size() != 1)
        throw CliUsageError(QStringLiteral("give the catalogue"));
    const QString fileName = args.Positional(0);
    // Done before the watch exists, so that a password prompt and the progress line do not compete
    // for the terminal.
    const PasswordRequest password = CheckedSourcePassword(context, fileName, CliAccess::Write);
    RunControl progress;
    JobResult result = JobResult::Failed;
    {
        // The inner block ends the watch before ToolExit runs: the thread is joined and the
        // progress line cleared before an error can be thrown and shown. Taking the braces away
        // would leave the watch running until the function is left.
        const CliToolWatch watch(progress);
        result = CompressCatalogue(fileName, progress, password);
    }
    return ToolExit(result, fileName,
                    QStringLiteral("the compressed copy could not be written or put in place; "
                                   "the catalogue is unchanged: %1").arg(fileName));
}

const CliRegistration registration(
    {QStringLiteral("compress"), QStringLiteral("compress CATALOGUE"),
     QStringLiteral("rebuilds the file without the space of deleted entries"),
     QStringLiteral("  the password, if any, comes from --password, QRB_PASSWORD or a prompt;\n"
                    "  Ctrl+C leaves the catalogue as it was"),
     Compress});

} // namespace

} // namespace quorbis

// qrb repair CATALOGUE

#include "cli/CliCatalogue.h"
#include "tools/CatalogueTools.h"

namespace quorbis {

namespace {

// Has the engine validate and mend one catalogue, then turns the outcome into output, an exit
// status or an error. The catalogue is not opened here: the work goes by file name, after a check
// that it is free and after the server login is prepared. CliCancelRequested is handed over so
// that the work can be stopped.
int Repair(CliContext &context)
{
    const CliArgs args(context.args, {});
    if (args.Positional().size() != 1)
        throw CliUsageError(QStringLiteral("give the catalogue"));
    const QString fileName = args.Positional(0);
    CheckCatalogueFree(fileName, CliAccess::Write);
    PrepareServerLogin(context, fileName);
    // Ctrl+C and SIGTERM end the engine's work (it runs in a child process).
    const ValidationResult result = RepairCatalogue(fileName, CliCancelRequested);
    // The report lines are joined into one for the error messages; the sound case prints them
    // separately.
    const QString report = result.report.join(QStringLiteral("; "));
    switch (result.outcome) {
    case ValidationResult::Outcome::Sound:
        // What was found and done, when anything was.
        for (const QString &line : result.report)
            context.out << line << Qt::endl;
        return ExitOk;
    case ValidationResult::Outcome::Stopped: throw CliCancelled();
    // The two-argument arg() fills both places in one pass, so a "%2" inside the report text is
    // not replaced. Here %1 is the report and %2 the file name.
    case ValidationResult::Outcome::Damaged:
        throw QrbError(QStringLiteral("the catalogue is damaged beyond what repair can mend (%1): %2")
                           .arg(report, fileName));
    // Leaves the switch for the throw below it, which needs no value of its own.
    case ValidationResult::Outcome::Refused: break;
    }
    throw QrbError(QStringLiteral("the engine could not validate %1: %2").arg(fileName, report));
}

const CliRegistration registration(
    {QStringLiteral("repair"), QStringLiteral("repair CATALOGUE"),
     QStringLiteral("validates and mends the file with the engine"),
     QStringLiteral("  a catalogue on a server is validated there (its clients stay) and not changed"), Repair});

} // namespace

} // namespace quorbis

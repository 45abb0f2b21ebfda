// qrb repair CATALOGUE

#include "cli/CliCatalogue.h"
#include "tools/CatalogueTools.h"

namespace quorbis {

namespace {

int Repair(CliContext &context)
{
    const CliArgs args(context.args, {});
    if (args.Positional().size() != 1)
        throw CliUsageError(QStringLiteral("give the catalogue"));
    const QString fileName = args.Positional(0);
    CheckCatalogueFree(fileName, CliAccess::Write);
    const ValidationResult result = RepairCatalogue(fileName, CliCancelRequested);
    switch (result.outcome) {
    case ValidationResult::Outcome::Sound: return ExitOk;
    case ValidationResult::Outcome::Stopped: throw CliCancelled();
    case ValidationResult::Outcome::Damaged:
        throw QrbError(QStringLiteral("the catalogue is damaged beyond what repair can mend: %1: %2")
                           .arg(result.report.join(QStringLiteral("; ")), fileName));
    case ValidationResult::Outcome::Refused: break;
    }
    throw QrbError(QStringLiteral("the engine could not validate and mend %1 (SQL code %2)")
                       .arg(fileName)
                       .arg(result.sqlCode));
}

const CliRegistration registration(
    {QStringLiteral("repair"), QStringLiteral("repair CATALOGUE"),
     QStringLiteral("validates and mends the file with the engine"), {}, Repair});

} // namespace

} // namespace quorbis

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
    const int code = RepairCatalogue(fileName);
    if (code != 0)
        throw QrbError(QStringLiteral("the engine could not validate and mend %1 (SQL code %2)")
                           .arg(fileName)
                           .arg(code));
    return ExitOk;
}

const CliRegistration registration(
    {QStringLiteral("repair"), QStringLiteral("repair CATALOGUE"),
     QStringLiteral("validates and mends the file with the engine"), {}, Repair});

} // namespace

} // namespace quorbis

// qrb create CATALOGUE

#include "catalogue/QORBDatabase.h"
#include "cli/CliCommand.h"
#include "cli/CliPathArgument.h"
#include "shell/ErrorReport.h"

namespace quorbis {

namespace {

int Create(CliContext &context)
{
    const CliArgs args(context.args, {});
    if (args.Positional().size() != 1)
        throw CliUsageError(QStringLiteral("give one catalogue file"));
    const QString file = args.Positional(0);
    CheckEngineCanName(file);
    if (!TQORBDatabase::CreateDatabase(file))
        throw QrbError(QStringLiteral("cannot create the catalogue %1").arg(file));
    return ExitOk;
}

const CliRegistration registration({QStringLiteral("create"), QStringLiteral("create CATALOGUE"),
                                    QStringLiteral("a new empty catalogue (an existing file is replaced)"),
                                    {}, Create});

} // namespace

} // namespace quorbis

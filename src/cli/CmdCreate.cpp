// qrb create CATALOGUE

#include "catalogue/CatalogueAddress.h"
#include "catalogue/QORBDatabase.h"
#include "cli/CliCatalogue.h"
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
    // The name is checked before the login and before anything is created, so an argument the
    // engine cannot name fails with its own message and touches no file.
    CheckEngineCanName(file);
    PrepareServerLogin(context, file);
    const TQORBDatabase::OpenResult result = TQORBDatabase::CreateDatabaseResult(file);
    if (result == TQORBDatabase::OpenResult::Opened)
        return ExitOk;
    // A server tells why; a catalogue that exists there is never replaced.
    if (!TQORBDatabase::OpenResultKey(result).isEmpty())
        throw QrbError(QStringLiteral("%1: %2").arg(file, TQORBDatabase::OpenResultText(result)));
    if (CatalogueAddress::IsServerName(file))
        throw QrbError(QStringLiteral("%1: the server did not make the catalogue: one of that name exists there, "
                                      "or the server may not write there").arg(file));
    // Only a local name whose result carries no key gets this far.
    throw QrbError(QStringLiteral("cannot create the catalogue %1").arg(file));
}

const CliRegistration registration({QStringLiteral("create"), QStringLiteral("create CATALOGUE"),
                                    QStringLiteral("a new empty catalogue (an existing file is replaced; on a server, refused)"),
                                    {}, Create});

} // namespace

} // namespace quorbis

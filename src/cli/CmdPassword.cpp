// qrb password CATALOGUE [NEWPASSWORD]

#include "cli/CliCatalogue.h"

namespace quorbis {

namespace {

// Sets or removes the password of a catalogue. The catalogue is opened for writing first, under
// its current password, and the new one takes effect with the commit.
int Password(CliContext &context)
{
    const CliArgs args(context.args, {});
    if (args.Positional().isEmpty() || args.Positional().size() > 2)
        throw CliUsageError(QStringLiteral("give the catalogue and at most one new password"));
    auto db = OpenCatalogue(context, args.Positional(0), CliAccess::Write);
    // With just the catalogue given there is no second argument, and the call removes the password
    // as "" does.
    db->SetPassword(args.Positional(1));
    db->Commit();
    return ExitOk;
}

const CliRegistration registration(
    {QStringLiteral("password"), QStringLiteral("password CATALOGUE [NEWPASSWORD]"),
     QStringLiteral("sets the catalogue password; none given or \"\" removes it"),
     QStringLiteral("  the current password, if any, comes from --password, QRB_PASSWORD or a prompt"),
     Password});

} // namespace

} // namespace quorbis

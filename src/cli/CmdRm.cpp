// qrb rm CATALOGUE ID

#include "cli/CliCatalogue.h"

namespace quorbis {

namespace {

// Deletes one entry and its branch from a catalogue. The root is refused before the catalogue is
// opened, and the deletion lasts once it is committed.
int Rm(CliContext &context)
{
    const CliArgs args(context.args, {});
    if (args.Positional().size() != 2)
        throw CliUsageError(QStringLiteral("give the catalogue and the ID"));
    const std::int32_t id = args.IdAt(1, 0);
    if (id == 0)
        throw QrbError(QStringLiteral("the catalogue root cannot be deleted"));
    auto db = OpenCatalogue(context, args.Positional(0), CliAccess::Write);
    // Read for the check alone: a wrong ID should fail here, before DeleteEntry.
    ReadWholeEntry(*db, id);
    db->DeleteEntry(id);
    db->Commit();
    return ExitOk;
}

const CliRegistration registration({QStringLiteral("rm"), QStringLiteral("rm CATALOGUE ID"),
                                    QStringLiteral("deletes the entry and its whole branch"), {}, Rm});

} // namespace

} // namespace quorbis

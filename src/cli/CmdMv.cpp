// qrb mv CATALOGUE ID NEWPARENT

#include "cli/CliCatalogue.h"

namespace quorbis {

namespace {

// Moves an entry, with what lies below it, under another parent. The checks come before the single
// change: both IDs are looked up, then a move into the entry's own branch is refused, and only
// then is the move made and committed.
int Mv(CliContext &context)
{
    const CliArgs args(context.args, {});
    if (args.Positional().size() != 3)
        throw CliUsageError(QStringLiteral("give the catalogue, the ID and the new parent ID"));
    const std::int32_t id = args.IdAt(1, 0);
    const std::int32_t newParent = args.IdAt(2, 0);
    if (id == 0)
        throw QrbError(QStringLiteral("the catalogue root cannot be moved"));
    auto db = OpenCatalogue(context, args.Positional(0), CliAccess::Write);
    ReadWholeEntry(*db, id);
    // 0 means the top level, a valid target that needs no lookup.
    if (newParent != 0)
        ReadWholeEntry(*db, newParent);
    // A move into the entry's own branch would cut it off from the root.
    if (newParent != 0 && IsInBranch(*db, newParent, id))
        throw QrbError(QStringLiteral("cannot move entry %1 into its own branch").arg(id));
    // With 5 below 3, "mv 3 5" has been refused by now, so the tree cannot gain a loop.
    db->MoveEntry(id, newParent);
    db->Commit();
    return ExitOk;
}

const CliRegistration registration({QStringLiteral("mv"), QStringLiteral("mv CATALOGUE ID NEWPARENT"),
                                    QStringLiteral("moves an entry under another (0 = the top level)"),
                                    {}, Mv});

} // namespace

} // namespace quorbis

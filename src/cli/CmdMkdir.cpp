// qrb mkdir CATALOGUE PARENT CAPTION [--comment TEXT]

#include "cli/CliCatalogue.h"

namespace quorbis {

namespace {

// Creates a virtual folder in a catalogue and prints its ID. Arguments and caption are checked
// before the catalogue is opened for writing. CreateEntry then yields the ID, the record is filled
// in memory, and WriteEntry and WriteNotes store it before the commit.
int Mkdir(CliContext &context)
{
    const CliArgs args(context.args, {{QStringLiteral("--comment"), true}});
    if (args.Positional().size() != 3)
        throw CliUsageError(QStringLiteral("give the catalogue, the parent ID and the caption"));
    const std::int32_t parent = args.IdAt(1, 0);
    const QString caption = CheckedCaption(args.Positional(2));
    auto db = OpenCatalogue(context, args.Positional(0), CliAccess::Write);
    // The record read is dropped; the call is there to check the parent. 0 is the top level and
    // skips it.
    if (parent != 0)
        ReadWholeEntry(*db, parent);
    // A virtual folder as the scan wizard makes one: a folder, dated now.
    FilePtr folder = TQORBFile::Acquire(db->CreateEntry(parent));
    if (folder->ID < 0)
        throw QrbError(QStringLiteral("cannot create the folder"));
    folder->Attributes = faDirectory;
    // One clock reading serves all three dates, so they are equal.
    folder->Created = folder->Modified = folder->Accessed = NowDateTime();
    folder->Name = caption;
    folder->Comment = args.Value(QStringLiteral("--comment"));
    db->WriteEntry(*folder);
    db->WriteNotes(*folder);
    db->Commit();
    // The ID is printed after the commit, so a script that reads it gets a folder already stored.
    context.out << folder->ID << '\n';
    return ExitOk;
}

const CliRegistration registration(
    {QStringLiteral("mkdir"), QStringLiteral("mkdir CATALOGUE PARENT CAPTION [--comment TEXT]"),
     QStringLiteral("a new virtual folder; prints its ID"),
     QStringLiteral("  --comment TEXT   the folder's comment"), Mkdir});

} // namespace

} // namespace quorbis

// qrb show CATALOGUE ID

#include "cli/CliCatalogue.h"
#include "cli/CliOutput.h"
#include "entry/PropertyList.h"

namespace quorbis {

namespace {

// Writes the text form of one entry, used when --json was not given. The two paths are not fields
// of the record: db looks them up by ID, so the catalogue must still be open here.
void PrintEntry(TQORBDatabase &db, const TQORBFile &file, QTextStream &out)
{
    // The attributes appear twice, as hex digits and as letters. An empty comment adds no line of
    // its own, so "Properties:" then follows "Comment:" directly.
    out << "ID: " << file.ID << '\n'
        << "Parent: " << file.ParentID << '\n'
        << "Name: " << file.Name << '\n'
        << "Path: " << db.GetEntryPath(file.ID) << '\n'
        << "Original path: " << db.GetOriginalPath(file.ID) << '\n'
        << "Attributes: 0x" << QString::number(file.Attributes, 16) << ' '
        << AttributesToText(file.Attributes) << '\n'
        << "Size: " << file.FileSize << '\n'
        << "Created: " << DateTimeText(file.Created) << '\n'
        << "Modified: " << DateTimeText(file.Modified) << '\n'
        << "Accessed: " << DateTimeText(file.Accessed) << '\n'
        << "Attachment: " << AttachTypeToText(file.AttachType) << ' ' << file.AttachSize()
        << " bytes\n"
        << "Comment:\n" << file.Comment << (file.Comment.isEmpty() ? "" : "\n")
        << "Properties:\n";
    // A property line without "=" comes back with an empty name, so the text "Colour" is printed
    // as "=Colour".
    for (const PropertyLine &line : SplitProperties(file.Properties))
        out << line.first << '=' << line.second << '\n';
}

int Show(CliContext &context)
{
    const CliArgs args(context.args, {});
    // Both arguments are required, so a missing or surplus one ends as a usage error before the
    // catalogue is opened.
    if (args.Positional().size() != 2)
        throw CliUsageError(QStringLiteral("give the catalogue and the ID"));
    const std::int32_t id = args.IdAt(1, 0);
    auto db = OpenCatalogue(context, args.Positional(0), CliAccess::Read);
    const FilePtr file = ReadWholeEntry(*db, id);
    if (context.json)
        PrintJson(context.out, EntryToJson(*file));
    else
        PrintEntry(*db, *file, context.out);
    return ExitOk;
}

const CliRegistration registration({QStringLiteral("show"), QStringLiteral("show CATALOGUE ID"),
                                    QStringLiteral("one entry with comment and properties"),
                                    QStringLiteral("  --json   one entry"), Show});

} // namespace

} // namespace quorbis

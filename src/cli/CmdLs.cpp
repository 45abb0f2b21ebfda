// qrb ls CATALOGUE [ID]

#include "cli/CliCatalogue.h"
#include "cli/CliOutput.h"

namespace quorbis {

namespace {

int Ls(CliContext &context)
{
    const CliArgs args(context.args, {});
    std::int32_t id = 0;
    auto db = OpenBranch(context, args, id);
    TQORBFileList children;
    ReadSortedChildren(*db, id, context.json, children);
    if (context.json) {
        QJsonArray entries;
        for (const FilePtr &file : children)
            entries.append(EntryToJson(*file));
        PrintJson(context.out, entries);
        return ExitOk;
    }
    for (const FilePtr &file : children)
        context.out << EntryLine(*file) << '\n';
    return ExitOk;
}

const CliRegistration registration(
    {QStringLiteral("ls"), QStringLiteral("ls CATALOGUE [ID]"),
     QStringLiteral("the children of ID (default 0), folders first, then by name"),
     QStringLiteral("  one line each: ID, D for a folder, size, modified, name (tab-separated)\n"
                    "  --json   an array of entries"),
     Ls});

} // namespace

} // namespace quorbis

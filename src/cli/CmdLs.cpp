// qrb ls CATALOGUE [ID]

#include "cli/CliCatalogue.h"
#include "cli/CliOutput.h"

namespace quorbis {

namespace {

// Prints the direct children of one catalogue folder, as text lines or as a JSON array. OpenBranch
// opens the catalogue and sets the ID, so it has to run before ReadSortedChildren fills the list.
// Both outputs follow the order of that list.
int Ls(CliContext &context)
{
    const CliArgs args(context.args, {});
    std::int32_t id = 0;
    auto db = OpenBranch(context, args, id);
    TQORBFileList children;
    ReadSortedChildren(*db, id, context.json, children);
    if (context.json) {
        QJsonArray entries;
        for (const FilePtr &file : children) {
            QJsonObject entry = EntryToJson(*file);
            // A folder without a known total gets neither key, so a reader can tell "not known"
            // from a total of 0. A total found for something other than a folder is ignored.
            if (const std::optional<FolderTotal> total = db->FolderTotalOf(file->ID); total && file->IsFolder()) {
                entry.insert(QStringLiteral("total"), static_cast<qint64>(total->bytes));
                entry.insert(QStringLiteral("files"), static_cast<qint64>(total->files));
            }
            entries.append(entry);
        }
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
                    "  --json   an array of entries; a folder's has \"total\" (bytes) and \"files\" below it"),
     Ls});

} // namespace

} // namespace quorbis

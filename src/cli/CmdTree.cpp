// qrb tree CATALOGUE [ID]

#include "cli/CliCatalogue.h"
#include "cli/CliOutput.h"

namespace quorbis {

namespace {

// Folders, and files with entries below them (archives whose members were listed).
bool HasBranch(TQORBDatabase &db, const TQORBFile &file)
{
    // The folder test comes first, so the database is asked about children just for entries that
    // are not folders.
    return file.IsFolder() || db.HasChildren(file.ID);
}

// The branch below parentId as nested JSON entries.
QJsonArray BranchJson(TQORBDatabase &db, std::int32_t parentId)
{
    TQORBFileList children;
    // Each call has its own list, so every level on the current path stays in memory while the
    // deeper ones are read.
    ReadSortedChildren(db, parentId, true, children);
    QJsonArray entries;
    for (const FilePtr &file : children) {
        QJsonObject entry = EntryToJson(*file);
        // The key is present on entries without a branch too, as an empty array, so a reader need
        // not test for it. It must be set before the append, which stores a copy of entry.
        entry.insert(QStringLiteral("children"),
                     HasBranch(db, *file) ? BranchJson(db, file->ID) : QJsonArray());
        entries.append(entry);
    }
    return entries;
}

// Writes each entry before its own children, so lines appear while the walk goes on; the JSON form
// is printed once the whole branch is built.
void PrintBranch(TQORBDatabase &db, std::int32_t parentId, int depth, QTextStream &out)
{
    TQORBFileList children;
    ReadSortedChildren(db, parentId, false, children);
    for (const FilePtr &file : children) {
        // Two spaces per level: an entry at depth 2 is indented by four.
        out << QString(depth * 2, QLatin1Char(' ')) << TextName(file->Name) << "  [" << file->ID << "]\n";
        if (HasBranch(db, *file))
            PrintBranch(db, file->ID, depth + 1, out);
    }
}

int Tree(CliContext &context)
{
    const CliArgs args(context.args, {});
    std::int32_t id = 0;
    auto db = OpenBranch(context, args, id);
    // Both forms start with the children of id; the entry id itself is not part of the output.
    if (context.json)
        PrintJson(context.out, BranchJson(*db, id));
    else
        PrintBranch(*db, id, 0, context.out);
    return ExitOk;
}

const CliRegistration registration(
    {QStringLiteral("tree"), QStringLiteral("tree CATALOGUE [ID]"),
     QStringLiteral("the whole branch below ID (default 0)"),
     QStringLiteral("  one line per entry, indented by depth: name  [ID]\n"
                    "  --json   nested entries, each with \"children\""),
     Tree});

} // namespace

} // namespace quorbis

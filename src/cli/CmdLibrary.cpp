// qrb library add PATH... | remove PATH... | list

#include "cli/CliCommand.h"
#include "cli/CliOutput.h"
#include "search/CatalogueLibrary.h"
#include "shell/ErrorReport.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace quorbis {

namespace {

// Edits and shows the list of catalogue files and folders that a library search uses. Library
// takes the first argument as the action and hands the remaining paths to Add or Remove, or calls
// List when there are none. The list itself is kept behind CatalogueLibrary. Add takes its paths
// in order and throws at the first one refused; the paths before it have been added by then.
int Add(const QStringList &paths)
{
    for (const QString &path : paths) {
        QString problem;
        if (!CatalogueLibrary::Add(path, problem))
            throw QrbError(problem);
    }
    return ExitOk;
}

// Paths are taken off one at a time: if B is not listed in "remove A B C", A is already gone and C
// has not been tried.
int Remove(const QStringList &paths)
{
    for (const QString &path : paths)
        if (!CatalogueLibrary::Remove(path))
            throw QrbError(QStringLiteral("%1 is not in the library").arg(path));
    return ExitOk;
}

int List(CliContext &context)
{
    QJsonArray items;
    for (const QString &item : CatalogueLibrary::Items()) {
        const QFileInfo info(item);
        // A list of one item is resolved, so the catalogues found belong to this item alone.
        const QStringList catalogues = CatalogueLibrary::Catalogues({item});
        // The kind is read from the disk at each call. A path that is neither a folder nor a
        // regular file counts as missing.
        const QString kind = info.isDir() ? QStringLiteral("folder") : info.isFile() ? QStringLiteral("file")
                                                                                      : QStringLiteral("missing");
        if (context.json) {
            items.append(QJsonObject{{QStringLiteral("path"), item},
                                     {QStringLiteral("kind"), kind},
                                     {QStringLiteral("catalogues"), QJsonArray::fromStringList(catalogues)}});
            continue;
        }
        context.out << item << '\t' << kind;
        // The count is a third column for folders alone; the line of a file or a missing path ends
        // after its kind.
        if (info.isDir())
            context.out << '\t' << catalogues.size() << (catalogues.size() == 1 ? " catalogue" : " catalogues");
        context.out << '\n';
    }
    // The array is printed once, after the loop, so the output is a single JSON document, also for
    // an empty library.
    if (context.json)
        PrintJson(context.out, items);
    return ExitOk;
}

int Library(CliContext &context)
{
    const CliArgs args(context.args, {});
    const QString action = args.Positional(0);
    const QStringList paths = args.Positional().mid(1);
    // "list" with further arguments does not match here and falls through to the usage error
    // below.
    if (action == QStringLiteral("list") && paths.isEmpty())
        return List(context);
    if (paths.isEmpty() || (action != QStringLiteral("add") && action != QStringLiteral("remove")))
        throw CliUsageError(QStringLiteral("give add PATH..., remove PATH... or list"));
    // The check above leaves only "add" and "remove", so anything but "add" means remove.
    return action == QStringLiteral("add") ? Add(paths) : Remove(paths);
}

const CliRegistration registration(
    {QStringLiteral("library"), QStringLiteral("library add PATH... | remove PATH... | list"),
     QStringLiteral("the catalogues 'search --library' looks through"),
     QStringLiteral("  add PATH...     a catalogue file, or a folder: every *.qrb below it counts,\n"
                    "                  found afresh at each search\n"
                    "  remove PATH...  takes a listed file or folder off the list\n"
                    "  list            the listed files and folders: path, file|folder|missing and\n"
                    "                  the number of catalogues below a folder;\n"
                    "                  --json: [{\"path\", \"kind\", \"catalogues\": [...]}]"),
     Library});

} // namespace

} // namespace quorbis

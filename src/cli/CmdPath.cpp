// qrb path CATALOGUE ID

#include "cli/CliCatalogue.h"
#include "cli/CliOutput.h"

namespace quorbis {

namespace {

// The catalogue layer ends every name with a separator; a file's path ends with its
// own name.
QString FilePath(QString path)
{
    // One trailing separator of either kind is cut: "docs\a.txt\" becomes "docs\a.txt". An empty
    // path matches neither test and comes back unchanged.
    if (path.endsWith(QLatin1Char('\\')) || path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Looks up one entry and prints where it lies in the catalogue and where it lay on the scanned
// medium. The entry's type decides whether the closing separators stay.
int Path(CliContext &context)
{
    const CliArgs args(context.args, {});
    if (args.Positional().size() != 2)
        throw CliUsageError(QStringLiteral("give the catalogue and the ID"));
    const std::int32_t id = args.IdAt(1, 0);
    auto db = OpenCatalogue(context, args.Positional(0), CliAccess::Read);
    // Reading the entry first also checks the ID before the two path lookups.
    const bool isFolder = ReadWholeEntry(*db, id)->IsFolder();
    QString path = db->GetEntryPath(id);
    QString original = db->GetOriginalPath(id);
    // A folder keeps its closing separator, which tells it from a file in the output.
    if (!isFolder) {
        path = FilePath(path);
        original = FilePath(original);
    }
    // Text output passes both paths through TextName; the JSON form carries them as they are.
    if (context.json)
        PrintJson(context.out, QJsonObject{{QStringLiteral("path"), path},
                                           {QStringLiteral("original"), original}});
    else
        context.out << TextName(path) << '\n' << TextName(original) << '\n';
    return ExitOk;
}

const CliRegistration registration(
    {QStringLiteral("path"), QStringLiteral("path CATALOGUE ID"),
     QStringLiteral("the catalogue path and the original on-disk path"),
     QStringLiteral("  two lines: the catalogue path (folder names each followed by \\), the path on\n"
                    "  the scanned medium (\"\" outside a volume); a file's paths end with its name\n"
                    "  --json   {\"path\", \"original\"}"),
     Path});

} // namespace

} // namespace quorbis

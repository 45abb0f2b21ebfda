// qrb path CATALOGUE ID

#include "cli/CliCatalogue.h"
#include "cli/CliOutput.h"

namespace {

int Path(CliContext &context)
{
    const CliArgs args(context.args, {});
    if (args.Positional().size() != 2)
        throw CliUsageError(QStringLiteral("give the catalogue and the ID"));
    const std::int32_t id = args.IdAt(1, 0);
    auto db = OpenCatalogue(context, args.Positional(0));
    ReadWholeEntry(*db, id);
    const QString path = db->GetEntryPath(id);
    const QString original = db->GetOriginalPath(id);
    if (context.json)
        PrintJson(context.out, QJsonObject{{QStringLiteral("path"), path},
                                           {QStringLiteral("original"), original}});
    else
        context.out << path << '\n' << original << '\n';
    return ExitOk;
}

const CliRegistration registration(
    {QStringLiteral("path"), QStringLiteral("path CATALOGUE ID"),
     QStringLiteral("the catalogue path and the original on-disk path"),
     QStringLiteral("  two lines: the catalogue path (names each followed by \\), the path on the\n"
                    "  scanned medium (\"\" outside a volume)\n"
                    "  --json   {\"path\", \"original\"}"),
     Path});

} // namespace

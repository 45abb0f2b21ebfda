// qrb search CATALOGUE [ID] [search options]

#include "cli/CliCatalogue.h"
#include "cli/CliOutput.h"
#include "cli/CliToolRun.h"
#include "search/SearchCriteria.h"
#include "search/SearchWalker.h"

#include <QDateTime>
#include <QJsonArray>
#include <unistd.h>

namespace quorbis {

namespace {

const std::vector<CliOption> kOptions = {
    {QStringLiteral("--include"), true},   {QStringLiteral("--exclude"), true},
    {QStringLiteral("--no-subfolders")},   {QStringLiteral("--date"), true},
    {QStringLiteral("--date-from"), true}, {QStringLiteral("--date-to"), true},
    {QStringLiteral("--size-from"), true}, {QStringLiteral("--size-to"), true},
    {QStringLiteral("--attach"), true},    {QStringLiteral("--content"), true},
    {QStringLiteral("--match-case")},      {QStringLiteral("--whole-word")},
    {QStringLiteral("--limit"), true},
};

SearchCriteria CriteriaFrom(const CliArgs &args)
{
    SearchCriteria criteria;
    criteria.Include = args.Value(QStringLiteral("--include"), criteria.Include);
    criteria.Exclude = args.Value(QStringLiteral("--exclude"));
    criteria.ScanSubfolders = !args.Has(QStringLiteral("--no-subfolders"));
    if (args.Has(QStringLiteral("--date")))
        criteria.FileDate = 1 + args.Choice(QStringLiteral("--date"),
                                       {QStringLiteral("created"), QStringLiteral("modified"),
                                        QStringLiteral("accessed")});
    criteria.DateFrom = args.Date(QStringLiteral("--date-from"), -1);
    criteria.DateUpto = args.Date(QStringLiteral("--date-to"), -1);
    if (criteria.FileDate == 0 && (criteria.DateFrom > 0 || criteria.DateUpto > 0))
        throw CliUsageError(QStringLiteral("--date-from and --date-to need --date"));
    constexpr int kMaxKB = 4000000; // the window's number fields go no further
    for (const QString &option : {QStringLiteral("--size-from"), QStringLiteral("--size-to")}) {
        if (!args.Has(option))
            continue;
        criteria.FileSize = 1;
        (option == QStringLiteral("--size-from") ? criteria.SizeFrom : criteria.SizeUpto) =
            args.Number(option, 0, kMaxKB);
    }
    if (args.Has(QStringLiteral("--attach")))
        criteria.Attach = args.Choice(QStringLiteral("--attach"),
                                 {QStringLiteral("any"), QStringLiteral("none"), QStringLiteral("sound"),
                                  QStringLiteral("image"), QStringLiteral("text")});
    criteria.Content = args.Value(QStringLiteral("--content"));
    criteria.MatchCase = args.Has(QStringLiteral("--match-case"));
    criteria.WholeWord = args.Has(QStringLiteral("--whole-word"));
    if (args.Has(QStringLiteral("--limit")))
        criteria.Limit = args.Number(QStringLiteral("--limit"), 10, 10000);
    return criteria;
}

int Search(CliContext &context)
{
    const CliArgs args(context.args, kOptions);
    if (args.Positional().isEmpty() || args.Positional().size() > 2)
        throw CliUsageError(QStringLiteral("give the catalogue and at most one ID"));
    const std::int32_t folderId = args.IdAt(1, 0);
    const SearchCriteria criteria = CriteriaFrom(args);
    auto db = OpenCatalogue(context, args.Positional(0), CliAccess::Read);
    if (folderId != 0)
        ReadWholeEntry(*db, folderId);

    TSearchingParams params;
    FillSearchingParams(criteria, *db, folderId, params);
    QJsonArray hits;
    // Inside the search, which waits meanwhile: the catalogue is free for the path.
    params.Receiver = [&](FilePtr record) {
        const TQORBFile &hit = *record;
        const QString folder = db->GetEntryPath(hit.ID, 1);
        if (context.json) {
            QJsonObject entry = EntryToJson(hit);
            entry.insert(QStringLiteral("folder"), folder);
            entry.insert(QStringLiteral("note"), hit.SearchNote);
            hits.append(entry);
            return;
        }
        context.out << EntryLine(hit) << '\t' << folder;
        if (!hit.SearchNote.isEmpty())
            context.out << '\t' << hit.SearchNote;
        context.out << '\n' << Qt::flush;
    };

    {
        RunControl control;
        const CliToolWatch watch(control, QStringLiteral("scanned"));
        RunSearch(*db, params, control);
    }
    if (context.json)
        PrintJson(context.out, hits);
    return CliCancelRequested() ? ExitCancelled : ExitOk;
}

const CliRegistration registration(
    {QStringLiteral("search"), QStringLiteral("search CATALOGUE [ID] [search options]"),
     QStringLiteral("searches the branch below ID (default 0)"),
     QStringLiteral("  --include MASKS       names to find (default *.*; abc means abc*)\n"
                    "  --exclude MASKS       names to leave out\n"
                    "  --no-subfolders       only the folder's own entries\n"
                    "  --date created|modified|accessed  with --date-from DATE, --date-to DATE\n"
                    "  --size-from KB, --size-to KB\n"
                    "  --attach any|none|sound|image|text\n"
                    "  --content TEXT        in the comment, properties or cached text\n"
                    "  --match-case, --whole-word\n"
                    "  --limit N             stop after N hits (10..10000, default 500)\n"
                    "  one line per hit: ID, D or -, size, modified, name, folder, note;\n"
                    "  --json   entries with \"folder\" and \"note\""),
     Search});

} // namespace

} // namespace quorbis

// qrb search CATALOGUE [ID] [search options]
// qrb search CATALOGUE CATALOGUE... [search options], qrb search --library [search options]

#include "cli/CliCatalogue.h"
#include "cli/CliOutput.h"
#include "cli/CliToolRun.h"
#include "search/CatalogueLibrary.h"
#include "search/IndexedSearch.h"
#include "search/LibrarySearch.h"
#include "search/SearchCriteria.h"
#include "search/SearchWalker.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <unistd.h>

namespace quorbis {

namespace {

// Searches one catalogue branch, or several catalogues, and prints the hits. Search parses the
// arguments with this table, where true marks an option that takes a value, and builds the
// criteria. It then picks SearchOne for a single catalogue with an optional ID, or SearchMany for
// several or the library. Both pass hits through a callback to PrintHit, which writes text at once
// but gathers JSON in an array that is printed when the search is over.
const std::vector<CliOption> kOptions = {
    {QStringLiteral("--include"), true},   {QStringLiteral("--exclude"), true},
    {QStringLiteral("--no-subfolders")},   {QStringLiteral("--date"), true},
    {QStringLiteral("--date-from"), true}, {QStringLiteral("--date-to"), true},
    {QStringLiteral("--size-from"), true}, {QStringLiteral("--size-to"), true},
    {QStringLiteral("--attach"), true},    {QStringLiteral("--content"), true},
    {QStringLiteral("--match-case")},      {QStringLiteral("--whole-word")},
    {QStringLiteral("--limit"), true},     {QStringLiteral("--library")},
    {QStringLiteral("--no-index")},        {QStringLiteral("--explain")},
};

// Turns the options into criteria and refuses combinations that make no sense. Include, Limit and
// the date, size and attachment choices keep the defaults of SearchCriteria when their option is
// absent.
SearchCriteria CriteriaFrom(const CliArgs &args)
{
    SearchCriteria criteria;
    criteria.Include = args.Value(QStringLiteral("--include"), criteria.Include);
    criteria.Exclude = args.Value(QStringLiteral("--exclude"));
    criteria.ScanSubfolders = !args.Has(QStringLiteral("--no-subfolders"));
    // 0 is kept for "no date filter", so the position is moved up by one: created is 1, modified
    // 2, accessed 3.
    if (args.Has(QStringLiteral("--date")))
        criteria.FileDate = 1 + args.Choice(QStringLiteral("--date"),
                                       {QStringLiteral("created"), QStringLiteral("modified"),
                                        QStringLiteral("accessed")});
    criteria.DateFrom = args.Date(QStringLiteral("--date-from"), -1);
    criteria.DateUpto = args.Date(QStringLiteral("--date-to"), -1);
    // An absent date is -1 and passes this test. A date given without --date would have nothing to
    // apply to, so it is an error.
    if (criteria.FileDate == 0 && (criteria.DateFrom > 0 || criteria.DateUpto > 0))
        throw CliUsageError(QStringLiteral("--date-from and --date-to need --date"));
    constexpr int kMaxKB = 4000000; // the window's number fields go no further
    // Either option turns the size filter on, and the other bound then keeps its default. The
    // conditional below picks the field to assign to.
    for (const QString &option : {QStringLiteral("--size-from"), QStringLiteral("--size-to")}) {
        if (!args.Has(option))
            continue;
        criteria.FileSize = 1;
        (option == QStringLiteral("--size-from") ? criteria.SizeFrom : criteria.SizeUpto) =
            args.Number(option, 0, kMaxKB);
    }
    // Unlike the date, the position is used as it is: any is 0, none 1, sound 2, image 3, text 4.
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

// "ID<TAB>D|-<TAB>..." of one hit, then its folder and note.
void PrintHit(CliContext &context, const TQORBFile &hit, const QString &folder, const QString &catalogue,
              QJsonArray &hits)
{
    // In JSON mode the hit is added to the caller's array and nothing is written yet. SearchOne
    // passes an empty catalogue name, so the "catalogue" key appears just for searches over
    // several.
    if (context.json) {
        QJsonObject entry = EntryToJson(hit);
        if (!catalogue.isEmpty())
            entry.insert(QStringLiteral("catalogue"), catalogue);
        entry.insert(QStringLiteral("folder"), folder);
        entry.insert(QStringLiteral("note"), hit.SearchNote);
        hits.append(entry);
        return;
    }
    if (!catalogue.isEmpty())
        context.out << catalogue << '\t';
    context.out << EntryLine(hit) << '\t' << folder;
    // The note is the last column and is dropped with its tab when empty, so the number of columns
    // can differ between lines.
    if (!hit.SearchNote.isEmpty())
        context.out << '\t' << hit.SearchNote;
    // The flush shows a hit while the search is still running, also when the output goes to a
    // pipe.
    context.out << '\n' << Qt::flush;
}

// True when the arguments are one catalogue and an entry ID.
bool IsCatalogueAndId(const QStringList &positional)
{
    // Stays false unless there are exactly two arguments and the second is a number: "a.qrb 12"
    // gives true, "a.qrb b.qrb" false. A catalogue file named just "12" is therefore taken as an
    // ID in that place.
    bool number = false;
    if (positional.size() == 2)
        positional.at(1).toInt(&number);
    return number;
}

// Opens the catalogue, checks the starting folder, and runs the search with a receiver that looks
// up each hit's folder path in the same database.
int SearchOne(CliContext &context, const CliArgs &args, const SearchCriteria &criteria)
{
    // Without a second argument the ID is 0, and the search covers the catalogue from the top.
    const std::int32_t folderId = args.IdAt(1, 0);
    auto db = OpenCatalogue(context, args.Positional(0), CliAccess::Read);
    if (folderId != 0)
        ReadWholeEntry(*db, folderId);

    TSearchingParams params;
    FillSearchingParams(criteria, *db, folderId, params);
    QJsonArray hits;
    // Inside the search, which waits meanwhile: the catalogue is free for the path.
    params.Receiver = [&](FilePtr record) { PrintHit(context, *record, db->GetEntryPath(record->ID, 1), {}, hits); };

    // Declared outside the block because --explain needs it after the watch has ended.
    IndexedSearchResult how;
    {
        // The watch is built on control, so control must come first and outlive it. The block ends
        // the watch before the explanation or the JSON is written.
        RunControl control;
        const CliToolWatch watch(control, QStringLiteral("scanned"));
        IndexedSearchOptions options;
        options.Use = !args.Has(QStringLiteral("--no-index"));
        how = RunIndexedSearch(*db, params, control, options);
    }
    // Goes to stderr, so that stdout holds nothing but hits.
    if (args.Has(QStringLiteral("--explain")))
        context.err << "qrb: " << args.Positional(0) << ": " << how.Describe() << Qt::endl;
    // Printed also after a cancel, with the hits found so far, so the reader still gets a complete
    // array.
    if (context.json)
        PrintJson(context.out, hits);
    return CliCancelRequested() ? ExitCancelled : ExitOk;
}

// The library's items can be folders; they are resolved to catalogue files here, so a folder's new
// catalogues are found at the next search. An empty result is an error and not a search without
// hits.
QStringList LibraryCatalogues()
{
    const QStringList catalogues = CatalogueLibrary::Catalogues(CatalogueLibrary::Items());
    if (catalogues.isEmpty())
        throw QrbError(QStringLiteral("the library holds no catalogue: add some with 'qrb library add PATH'"));
    return catalogues;
}

// Runs one search over a list of catalogues, from the arguments or from the library. The opener
// and the hit callback capture locals by reference, which works because RunLibrarySearch returns
// its outcomes before they go out of scope.
int SearchMany(CliContext &context, const CliArgs &args, const SearchCriteria &criteria)
{
    const bool library = args.Has(QStringLiteral("--library"));
    if (library && !args.Positional().isEmpty())
        throw CliUsageError(QStringLiteral("--library takes no catalogue"));
    const QStringList catalogues = library ? LibraryCatalogues() : args.Positional();
    QJsonArray hits;
    // The normal reader open of qrb (its password too); a refusal skips the catalogue.
    const CatalogueOpener opener = [&context](const QString &fileName, QString &problem) {
        // A QrbError becomes a null pointer with its text in problem, so one bad catalogue does
        // not end the whole search. Exceptions of other types pass through.
        try {
            return OpenCatalogue(context, fileName, CliAccess::Read);
        } catch (const QrbError &error) {
            problem = error.Text();
            return std::unique_ptr<TQORBDatabase>();
        }
    };
    std::vector<CatalogueSearchOutcome> outcomes;
    {
        RunControl control;
        const CliToolWatch watch(control, QStringLiteral("scanned"));
        IndexedSearchOptions options;
        options.Use = !args.Has(QStringLiteral("--no-index"));
        // The criteria are handed over once for the whole list, and each hit comes with its
        // catalogue's name, which PrintHit puts in front.
        outcomes = RunLibrarySearch(
            catalogues, criteria, control,
            [&](const QString &catalogue, FilePtr hit, const QString &folder) {
                PrintHit(context, *hit, folder, catalogue, hits);
            },
            opener, options);
    }
    bool skipped = false;
    for (const CatalogueSearchOutcome &outcome : outcomes) {
        // A skipped catalogue is reported even without --explain, since its hits would otherwise
        // be missed in silence.
        if (!outcome.Searched) {
            skipped = true;
            context.err << "qrb: " << outcome.Catalogue << ": not searched: " << outcome.Problem << Qt::endl;
        } else if (args.Has(QStringLiteral("--explain"))) {
            context.err << "qrb: " << outcome.Catalogue << ": " << outcome.Index.Describe() << Qt::endl;
        }
    }
    if (context.json)
        PrintJson(context.out, hits);
    // A cancel is tested before skipped, so its status wins when both apply.
    if (CliCancelRequested())
        return ExitCancelled;
    // One skipped catalogue is enough for the failed status, even when others gave hits.
    return skipped ? ExitFailed : ExitOk;
}

int Search(CliContext &context)
{
    const CliArgs args(context.args, kOptions);
    const SearchCriteria criteria = CriteriaFrom(args);
    const QStringList &positional = args.Positional();
    // --library is tested first, so "--library a.qrb" goes on to SearchMany, which refuses it with
    // a message of its own.
    if (!args.Has(QStringLiteral("--library")) && (positional.size() == 1 || IsCatalogueAndId(positional)))
        return SearchOne(context, args, criteria);
    if (positional.isEmpty() && !args.Has(QStringLiteral("--library")))
        throw CliUsageError(QStringLiteral("give a catalogue (and at most one ID), several catalogues, or --library"));
    // "CATALOGUE X": X was meant as an ID unless a file of that name is there.
    if (positional.size() == 2 && !QFileInfo::exists(positional.at(1)))
        throw CliUsageError(QStringLiteral("%1 is neither an entry ID nor a catalogue").arg(positional.at(1)));
    // Reached with --library or with several names. For three or more names nothing is checked
    // here; one that cannot be opened is left to the opener in SearchMany.
    return SearchMany(context, args, criteria);
}

const CliRegistration registration(
    {QStringLiteral("search"), QStringLiteral("search CATALOGUE [ID] | CATALOGUE... | --library [search options]"),
     QStringLiteral("searches the branch below ID (default 0), or several catalogues from the top"),
     QStringLiteral("  --include MASKS       names to find (default *.*; abc means abc*)\n"
                    "  --exclude MASKS       names to leave out\n"
                    "  --no-subfolders       only the folder's own entries\n"
                    "  --date created|modified|accessed  with --date-from DATE, --date-to DATE\n"
                    "  --size-from KB, --size-to KB\n"
                    "  --attach any|none|sound|image|text\n"
                    "  --content TEXT        in the comment, properties or cached text\n"
                    "  --match-case, --whole-word\n"
                    "  --limit N             stop after N hits (10..10000, default 500; over all catalogues)\n"
                    "  --library             every catalogue of the library (see 'qrb library')\n"
                    "  --no-index            walk the catalogue instead of using its search index\n"
                    "  --explain             tell on stderr how each catalogue was searched\n"
                    "  one line per hit: ID, D or -, size, modified, name, folder, note; with several\n"
                    "  catalogues the catalogue first; a catalogue that cannot be opened is skipped\n"
                    "  with a message and exit status 1;\n"
                    "  --json   entries with \"folder\" and \"note\" (and \"catalogue\")\n"
                    "  The search index of each catalogue is kept in the cache folder and made again\n"
                    "  when the catalogue has changed."),
     Search});

} // namespace

} // namespace quorbis

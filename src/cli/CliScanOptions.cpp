/*
 * Declares, documents and applies the command-line options that steer a scan. Two tables drive the
 * work: ScanOptionList turns them, plus a few plain flags, into the list CliArgs parses by, and
 * ApplyScanOptions walks the switch table again to clear the matching fields of TScanningParams.
 * Options with a value are read one by one by name. The help text is written by hand, so a new
 * option has to be added there as well as to the list and to ApplyScanOptions.
 */
#include "cli/CliScanOptions.h"

#include "scanning/engine/MaskList.h"

#include <QDateTime>

namespace quorbis {

namespace {

// Each --no-... option turns off one switch.
struct SwitchOption {
    const char *name;
    bool TScanningParams::*field;
};

// One row is enough for a new off switch: the list and ApplyScanOptions both loop over this table,
// and the member pointer says which bool to clear.
constexpr SwitchOption kOffSwitches[] = {
    {"--no-subfolders", &TScanningParams::ScanSubfolders}, {"--no-archives", &TScanningParams::ScanArchives},
    {"--no-executables", &TScanningParams::ScanExecutives}, {"--no-hypertext", &TScanningParams::ScanHypertext},
    {"--no-audio-cd", &TScanningParams::ScanAudiodisk},    {"--no-images", &TScanningParams::ScanImages},
    {"--no-audio", &TScanningParams::ScanAudio},           {"--no-pdf", &TScanningParams::ScanAdobePDF},
    {"--no-documents", &TScanningParams::ScanDocuments},   {"--no-image-previews", &TScanningParams::CacheImages},
    {"--no-text-cache", &TScanningParams::CacheText},      {"--no-text-cut", &TScanningParams::CacheLimitCut}};

// A name here only makes the parser accept the option with a value; the code that reads it is
// separate, in DateMode or ApplyScanOptions.
const char *const kValueOptions[] = {"--caption", "--comment",   "--parent",    "--include",   "--exclude",
                                     "--date",    "--date-from", "--date-to",   "--size-from", "--size-to",
                                     "--text-masks", "--text-limit"};

const QString kDefaultTextMasks = QStringLiteral("*.txt, *.inf, *.nfo, file_id.diz, descript.ion, files.bbs");
constexpr int kMaxKB = 4000000; // the wizard's number fields go no further

QString Opt(const char *name)
{
    return QString::fromLatin1(name);
}

std::int32_t DateMode(const CliArgs &args)
{
    if (!args.Has(QStringLiteral("--date")))
        return 0;
    // Choice gives the position in the list, and 0 is already taken by "no date filter", hence the
    // 1 added: created is 1, modified 2, accessed 3. The order of the words must therefore not
    // change.
    return 1 + args.Choice(QStringLiteral("--date"), {QStringLiteral("created"), QStringLiteral("modified"),
                                                      QStringLiteral("accessed")});
}

} // namespace

const std::vector<CliOption> &ScanOptionList()
{
    // Built on the first call and kept for the program's life, so callers may hold on to the
    // reference.
    static const std::vector<CliOption> options = [] {
        std::vector<CliOption> list;
        for (const SwitchOption &option : kOffSwitches)
            list.push_back({Opt(option.name), false});
        for (const char *name : kValueOptions)
            list.push_back({Opt(name), true});
        for (const char *name : {"--audio-previews", "--quick", "--removable", "--checksums"})
            list.push_back({Opt(name), false});
        return list;
    }();
    return options;
}

QString ScanOptionHelp()
{
    return QStringLiteral(
        "  --caption TEXT --comment TEXT --parent ID\n"
        "  --include MASKS (default *.*)  --exclude MASKS  --no-subfolders\n"
        "  --date created|modified|accessed --date-from DATE --date-to DATE\n"
        "  --size-from KB --size-to KB\n"
        "  --no-archives --no-executables --no-hypertext --no-audio-cd --no-images --no-audio\n"
        "  --no-pdf --no-documents --no-image-previews --audio-previews --no-text-cache\n"
        "  --text-masks MASKS (default *.txt, *.inf, *.nfo, file_id.diz, descript.ion, files.bbs)\n"
        "  --text-limit KB (default 4) --no-text-cut --quick --removable\n"
        "  --checksums (each file's SHA-256 as its \"SHA-256\" property)");
}

void ApplyScanOptions(const CliArgs &args, TScanningParams &params, CliScanChoices &choices)
{
    // Switches are only ever cleared here, never set: a field whose option is absent keeps what
    // the caller put in params.
    for (const SwitchOption &option : kOffSwitches)
        if (args.Has(Opt(option.name)))
            params.*option.field = false;
    // Unlike the switches above, these flags are assigned either way, so leaving the option out
    // turns the feature off whatever params held before.
    params.CacheAudio = args.Has(QStringLiteral("--audio-previews"));
    // Control is used without a test, so the caller must have set it in params before this call.
    params.Control->SetQuickMode(args.Has(QStringLiteral("--quick")));
    params.ComputeChecksums = args.Has(QStringLiteral("--checksums"));
    choices.ForceRemovable = args.Has(QStringLiteral("--removable"));
    // A caption the caller has put in choices beforehand is the fallback. The comment below has no
    // such fallback, so a preset one is overwritten.
    choices.Caption = args.Value(QStringLiteral("--caption"), choices.Caption);
    choices.Comment = args.Value(QStringLiteral("--comment"));
    if (args.Has(QStringLiteral("--parent")))
        choices.ParentID = args.Number(QStringLiteral("--parent"), 0, std::numeric_limits<std::int32_t>::max());

    // Only the include list goes through NormaliseIncludeMasks before it is split; the exclude and
    // text masks are split as typed.
    params.IncludeMasks = SplitMaskList(NormaliseIncludeMasks(args.Value(QStringLiteral("--include"), QStringLiteral("*.*"))));
    params.ExcludeMasks = SplitMaskList(args.Value(QStringLiteral("--exclude")));
    params.CacheMasks = SplitMaskList(args.Value(QStringLiteral("--text-masks"), kDefaultTextMasks));
    const std::int32_t limitKB =
        args.Has(QStringLiteral("--text-limit")) ? args.Number(QStringLiteral("--text-limit"), 1, kMaxKB) : 4;
    params.CacheLimit = limitKB * 1024;

    params.DateMode = DateMode(args);
    params.DateFrom = args.Date(QStringLiteral("--date-from"), 0);
    params.DateUpto = args.Date(QStringLiteral("--date-to"), 0);
    // A date limit means nothing until it is known which of the three dates it applies to, so it
    // is refused rather than ignored. The reverse, --date without limits, is accepted.
    if (params.DateMode == 0 && (params.DateFrom > 0 || params.DateUpto > 0))
        throw CliUsageError(QStringLiteral("--date-from and --date-to need --date"));
    // Either limit alone switches the size filter on, and the other keeps the value params came
    // with. --size-from 100 gives SizeMode 1 and SizeFrom 100 and leaves SizeUpto alone. Both
    // limits are stored in KB, as typed.
    params.SizeMode = 0;
    if (args.Has(QStringLiteral("--size-from"))) {
        params.SizeMode = 1;
        params.SizeFrom = args.Number(QStringLiteral("--size-from"), 0, kMaxKB);
    }
    if (args.Has(QStringLiteral("--size-to"))) {
        params.SizeMode = 1;
        params.SizeUpto = args.Number(QStringLiteral("--size-to"), 0, kMaxKB);
    }
}

} // namespace quorbis

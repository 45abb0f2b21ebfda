// qrb scan CATALOGUE PATH [scan options]

#include "cli/CliCatalogue.h"
#include "cli/CliPathArgument.h"
#include "cli/CliFailureWatch.h"
#include "cli/CliToolRun.h"
#include "cli/CliScanOptions.h"
#include "scanning/chain/FileInfoChain.h"
#include "scanning/engine/VolumeScan.h"
#include "shell/Languager.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTime>
#include <unistd.h>

namespace quorbis {

namespace {

// The wizard's caption for a new folder: "msgNewFolder" with the date and time.
QString DefaultCaption()
{
    QString pattern = TLanguager::Instance().GetText(QStringLiteral("msgNewFolder"));
    if (pattern.isEmpty())
        pattern = QStringLiteral("New folder %1");
    return pattern.arg(QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
}

// The wizard's fields from the parsed options; the mask fields as typed, because
// the scan applies the list rule itself.
ScanSettings SettingsFrom(const CliArgs &args, const TScanningParams &options,
                          const CliScanChoices &choices, const QString &folder)
{
    ScanSettings settings;
    settings.FolderPath = folder;
    settings.Caption = choices.Caption;
    settings.Comment = choices.Comment;
    settings.IncludeField = args.Value(QStringLiteral("--include"), settings.IncludeField);
    settings.ExcludeField = args.Value(QStringLiteral("--exclude"), settings.ExcludeField);
    settings.CacheField = args.Value(QStringLiteral("--text-masks"), settings.CacheField);
    settings.SizeMode = options.SizeMode;
    settings.SizeFrom = options.SizeFrom;
    settings.SizeUpto = options.SizeUpto;
    settings.DateMode = options.DateMode;
    settings.DateFrom = options.DateFrom;
    settings.DateUpto = options.DateUpto;
    settings.ScanSubfolders = options.ScanSubfolders;
    settings.ScanArchives = options.ScanArchives;
    settings.ScanAudio = options.ScanAudio;
    settings.ScanImages = options.ScanImages;
    settings.ScanHypertext = options.ScanHypertext;
    settings.ScanExecutives = options.ScanExecutives;
    settings.ScanAdobePDF = options.ScanAdobePDF;
    settings.ScanDocuments = options.ScanDocuments;
    settings.ScanAudiodisk = options.ScanAudiodisk;
    settings.CacheImages = options.CacheImages;
    settings.CacheAudio = options.CacheAudio;
    settings.CacheText = options.CacheText;
    settings.CacheLimitCut = options.CacheLimitCut;
    settings.CacheLimitKB = options.CacheLimit / 1024.0;
    settings.QuickMode = options.QuickMode();
    settings.ComputeChecksums = options.ComputeChecksums;
    settings.ForceRemovable = choices.ForceRemovable;
    return settings;
}

int Scan(CliContext &context)
{
    const CliArgs args(context.args, ScanOptionList());
    if (args.Positional().size() != 2)
        throw CliUsageError(QStringLiteral("give the catalogue and the folder to scan"));
    TScanningParams options;
    CliScanChoices choices;
    choices.Caption = DefaultCaption();
    ApplyScanOptions(args, options, choices);
    CheckedCaption(choices.Caption);
    const QFileInfo folder(args.Positional(1));
    if (!folder.isDir())
        throw QrbError(QStringLiteral("%1 is not a folder").arg(args.Positional(1)));

    auto db = OpenCatalogue(context, args.Positional(0), CliAccess::Write);
    if (choices.ParentID != 0)
        ReadWholeEntry(*db, choices.ParentID);
    ScanSettings settings = SettingsFrom(args, options, choices, QDir::cleanPath(folder.absoluteFilePath()));
    if (ReadablePath(settings.FolderPath) != settings.FolderPath)
        settings.StoredPath = ReadablePath(settings.FolderPath); // not the descriptor's path
    VolumeScan scan(*db, choices.ParentID, RunFileInfoChain);
    RunControl control;
    bool completed = false;
    {
        // A failure the engine reported (a full disk, say) ends the walk between
        // entries as Ctrl+C does; the command then fails with its message.
        const CliToolWatch watch(control, QStringLiteral("scanned"));
        completed = scan.Run(settings, control);
    }
    ThrowIfFailureReported();
    // The root stays, with what was written, also after Ctrl+C: its ID is the handle
    // to remove it.
    context.out << scan.RootID() << '\n';
    return completed ? ExitOk : ExitCancelled;
}

const CliRegistration registration(
    {QStringLiteral("scan"), QStringLiteral("scan CATALOGUE PATH [scan options]"),
     QStringLiteral("scans PATH as a new volume folder; prints the new folder's ID"), ScanOptionHelp(), Scan});

} // namespace

} // namespace quorbis

// qrb verify CATALOGUE ID [PATH]

#include "cli/CliCatalogue.h"
#include "cli/CliFailureWatch.h"
#include "cli/CliOutput.h"
#include "cli/CliToolRun.h"
#include "catalogue/HealthRecord.h"
#include "scanning/engine/VolumeVerify.h"

namespace quorbis {

namespace {

// Prints one kind of problem under a title with its count. An empty list prints nothing, not even
// the title.
void PrintList(QTextStream &out, const QString &title, const std::vector<VerifyProblem> &problems)
{
    if (problems.empty())
        return;
    out << title << " (" << problems.size() << "):\n";
    for (const VerifyProblem &problem : problems) {
        out << "  " << problem.Path;
        // A negative offset means the problem has no position in the file. Zero is a real position
        // and is printed as "at byte 0".
        if (problem.Offset >= 0)
            out << "  at byte " << problem.Offset;
        if (!problem.Detail.isEmpty())
            out << "  (" << problem.Detail << ")";
        out << "\n";
    }
}

// The line of counts is printed in full even when all are zero; the lists after it appear just for
// the kinds that have problems.
void PrintSummary(CliContext &context, const VerifyResult &result)
{
    // Each arg() call fills the lowest marker still left, so the order of the calls must match %1
    // to %7. Swapping two calls would put right numbers under wrong labels.
    context.out << QStringLiteral("read %1 files, compared %2 checksums: missing %3, added %4, changed %5, "
                                  "content changed %6, unreadable %7\n")
                       .arg(result.FilesRead)
                       .arg(result.FilesCompared)
                       .arg(result.Missing.size())
                       .arg(result.Added.size())
                       .arg(result.Changed.size())
                       .arg(result.ContentChanged.size())
                       .arg(result.Unreadable.size());
    PrintList(context.out, QStringLiteral("missing"), result.Missing);
    PrintList(context.out, QStringLiteral("added"), result.Added);
    PrintList(context.out, QStringLiteral("changed"), result.Changed);
    PrintList(context.out, QStringLiteral("content changed"), result.ContentChanged);
    PrintList(context.out, QStringLiteral("unreadable"), result.Unreadable);
}

// Runs the check and turns its outcome into output and an exit code. The tests after the walk are
// ordered: reported failure, cancellation, then the findings.
int VerifyCommand(CliContext &context)
{
    const CliArgs args(context.args, {});
    // The third argument is optional, so two or three are accepted.
    if (args.Positional().size() < 2 || args.Positional().size() > 3)
        throw CliUsageError(QStringLiteral("give the catalogue, the volume folder's ID and, if it moved, its path"));
    const std::int32_t id = args.IdAt(1, 0);
    // A writer's open: the health record is written, so a damaged or read-only
    // catalogue is refused before the walk.
    auto db = OpenCatalogue(context, args.Positional(0), CliAccess::Write);
    VerifyResult result;
    {
        // control is declared before the watch and so outlives it. The block ends the watch before
        // any result or message is written.
        RunControl control;
        const CliToolWatch watch(control, QStringLiteral("checked"));
        result = VerifyVolume(*db, id, args.Positional(2), control);
    }
    // Comes before any output: a failure reported during the walk leaves here instead of being
    // followed by a summary. RunCommand in Main.cpp would fail the command in either case.
    ThrowIfFailureReported();
    // A stopped check has seen just part of the volume, so its findings are not printed.
    if (!result.Completed)
        return ExitCancelled;
    // Goes to the error stream, so that with --json the standard output still holds nothing but
    // the JSON.
    if (!result.HasChecksums)
        context.err << "the volume has no checksums: contents were read but not compared\n";
    // The JSON is read back from the catalogue, so it shows the record as stored, while the text
    // form is made from result in memory.
    if (context.json)
        PrintJson(context.out, ReadHealthRecord(*db, id));
    else
        PrintSummary(context, result);
    // Found problems give the same exit code as a failed check, as the help text says; the two
    // differ in what is printed.
    return result.Clean() ? ExitOk : ExitFailed;
}

const CliRegistration registration(
    {QStringLiteral("verify"), QStringLiteral("verify CATALOGUE ID [PATH]"),
     QStringLiteral("checks the volume folder ID against the disk without changing it; prints the problems"),
     QStringLiteral("  PATH     where the volume is now (default: the path it was scanned from)\n"
                    "  every file is read in full; files scanned with --checksums are compared\n"
                    "  by their SHA-256; the result is kept as the volume's health record\n"
                    "  exit     0 everything matches, 1 problems found (missing, added, changed,\n"
                    "           content changed, unreadable) or the check failed, 2 wrong usage,\n"
                    "           130 stopped (Ctrl+C; the previous health record stays)\n"
                    "  --json   the health record: {\"verified\":DATE,\"folder\":T,\"completed\":B,\n"
                    "           \"checksums\":B,\"files_read\":N,\"files_compared\":N,\"missing\":N,\n"
                    "           \"added\":N,\"changed\":N,\"content_changed\":N,\"unreadable\":N,\n"
                    "           \"problems\":[{\"kind\":K,\"path\":T,\"offset\":N,\"detail\":T}],\"problems_cut\":B}"),
     VerifyCommand});

} // namespace

} // namespace quorbis

// qrb export CATALOGUE ID NEWCATALOGUE

#include "cli/CliCatalogue.h"
#include "cli/CliToolRun.h"

namespace quorbis {

namespace {

int Export(CliContext &context)
{
    const CliArgs args(context.args, {});
    if (args.Positional().size() != 3)
        throw CliUsageError(QStringLiteral("give the catalogue, the folder's ID and the new catalogue"));
    const std::int32_t id = args.IdAt(1, 0);
    auto db = OpenCatalogue(context, args.Positional(0), CliAccess::Read);
    // Read only to make sure the entry exists; the result is dropped. ID 0 stands for the whole
    // catalogue and has no entry to read.
    if (id != 0)
        ReadWholeEntry(*db, id);
    const QString newFile = args.Positional(2);
    RunControl progress;
    JobResult result = JobResult::Failed;
    {
        // The block ends the watch, and with it the progress line, before ToolExit can throw.
        const CliToolWatch watch(progress);
        result = ExportFolder(*db, id, newFile, progress);
    }
    // The new catalogue's name is passed, not the source's, so an "in use" message points at the
    // file being written.
    return ToolExit(result, newFile,
                    QStringLiteral("cannot create the new catalogue (in use, read-only or a bad path): %1")
                        .arg(newFile));
}

const CliRegistration registration(
    {QStringLiteral("export"), QStringLiteral("export CATALOGUE ID NEWCATALOGUE"),
     QStringLiteral("the folder's contents into a new catalogue (an existing file is replaced)"),
     QStringLiteral("  ID 0 exports the whole catalogue; Ctrl+C leaves a partial new catalogue"),
     Export});

} // namespace

} // namespace quorbis

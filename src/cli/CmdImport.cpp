// qrb import CATALOGUE ID SOURCE

#include "cli/CliCatalogue.h"
#include "cli/CliFailureWatch.h"
#include "cli/CliToolRun.h"

namespace quorbis {

namespace {

int Import(CliContext &context)
{
    const CliArgs args(context.args, {});
    if (args.Positional().size() != 3)
        throw CliUsageError(QStringLiteral("give the catalogue, the folder's ID and the catalogue to import"));
    const std::int32_t id = args.IdAt(1, 0);
    const QString source = args.Positional(2);
    auto db = OpenCatalogue(context, args.Positional(0), CliAccess::Write);
    if (id != 0)
        ReadWholeEntry(*db, id);
    const PasswordRequest password = CheckedSourcePassword(context, source, CliAccess::Read);
    RunControl progress;
    std::int32_t newFolder = 0;
    JobResult result = JobResult::Failed;
    {
        const CliToolWatch watch(progress);
        result = ImportCatalogue(*db, id, source, progress, &newFolder, password);
    }
    db->Commit();
    const int code = ToolExit(result, source, QStringLiteral("the import of %1 could not be written").arg(source));
    // The new folder stays, with what was copied and marked unfinished, also after
    // Ctrl+C: its ID is the handle to remove it. A failed run prints nothing.
    if (newFolder != 0 && CliFailureCount() == 0)
        context.out << newFolder << '\n';
    return code;
}

const CliRegistration registration(
    {QStringLiteral("import"), QStringLiteral("import CATALOGUE ID SOURCE"),
     QStringLiteral("a new folder under ID filled with SOURCE's contents; prints its ID"),
     QStringLiteral("  the folder is named after SOURCE's file name; SOURCE is only read"), Import});

} // namespace

} // namespace quorbis

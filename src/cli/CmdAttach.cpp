// qrb attach CATALOGUE ID FILE

#include "cli/CliCatalogue.h"

#include <QSaveFile>

namespace quorbis {

namespace {

int Attach(CliContext &context)
{
    const CliArgs args(context.args, {});
    if (args.Positional().size() != 3)
        throw CliUsageError(QStringLiteral("give the catalogue, the ID and the output file"));
    const std::int32_t id = args.IdAt(1, 0);
    auto db = OpenCatalogue(context, args.Positional(0), CliAccess::Read);
    // The entry and its kind are checked before the output is opened, so a wrong ID leaves FILE
    // untouched.
    const FilePtr file = ReadWholeEntry(*db, id);
    // An attachment may hold no bytes (an empty text file's cache): its kind tells.
    if (file->AttachType != atImage && file->AttachType != atSound && file->AttachType != atText)
        throw QrbError(QStringLiteral("entry %1 has no attachment").arg(id));
    QSaveFile output(args.Positional(2));
    // QSaveFile writes to a temporary file and puts it in FILE's place only on commit. A failed
    // open, a short write or a failed commit therefore leaves an existing FILE as it was.
    if (!output.open(QIODevice::WriteOnly) || output.write(file->AttachData) != file->AttachSize()
        || !output.commit())
        throw QrbError(QStringLiteral("cannot write %1: %2").arg(args.Positional(2), output.errorString()));
    return ExitOk;
}

// Constructed during the program's static initialisation; nothing else in this file refers to
// Attach.
const CliRegistration registration({QStringLiteral("attach"), QStringLiteral("attach CATALOGUE ID FILE"),
                                    QStringLiteral("writes the entry's attachment bytes to FILE"),
                                    {}, Attach});

} // namespace

} // namespace quorbis

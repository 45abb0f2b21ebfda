// qrb edit CATALOGUE ID [--name T] [--comment T | --comment-file F] [--properties-file F]

#include "catalogue/RenamedEntries.h"
#include "catalogue/UserCommentMarks.h"
#include "cli/CliCatalogue.h"

#include <QFile>
#include <QRegularExpression>

namespace quorbis {

namespace {

QByteArray ReadInputFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw QrbError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return file.readAll();
}

// name=value lines of any line ending, joined by CR LF as the catalogue keeps them;
// blank lines are dropped.
QString PropertyText(const QByteArray &bytes)
{
    // CR LF stands first so that it is matched as one line break and not as two. The expression is
    // static, so it is compiled once.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = QString::fromUtf8(bytes).split(lineBreak);
    // Trimming is only for the test; the lines kept hold their spaces. "a=1", an empty line and
    // "b=2" become "a=1\r\nb=2", with no line break at the end.
    lines.removeIf([](const QString &line) { return line.trimmed().isEmpty(); });
    return lines.join(QStringLiteral("\r\n"));
}

int Edit(CliContext &context)
{
    const CliArgs args(context.args, {{QStringLiteral("--name"), true},
                                      {QStringLiteral("--comment"), true},
                                      {QStringLiteral("--comment-file"), true},
                                      {QStringLiteral("--properties-file"), true}});
    if (args.Positional().size() != 2)
        throw CliUsageError(QStringLiteral("give the catalogue and the ID"));
    if (args.Has(QStringLiteral("--comment")) && args.Has(QStringLiteral("--comment-file")))
        throw CliUsageError(QStringLiteral("give --comment or --comment-file, not both"));
    const std::int32_t id = args.IdAt(1, 0);
    // Called for the check alone, its result is dropped: a caption it refuses ends the command
    // before the catalogue is opened for writing.
    if (args.Has(QStringLiteral("--name")))
        CheckedCaption(args.Value(QStringLiteral("--name")));
    auto db = OpenCatalogue(context, args.Positional(0), CliAccess::Write);
    // The entry is read first because WriteNotes is given the whole object: with --comment alone,
    // Properties still holds what was read here.
    const FilePtr file = ReadWholeEntry(*db, id);

    if (args.Has(QStringLiteral("--name"))) {
        RenamedEntries::Rename(*db, *file, args.Value(QStringLiteral("--name"))); // a rescan finds it by its disk name
    }
    // The rename above writes by itself, so --name alone leaves this false and WriteNotes is not
    // called.
    bool notesChanged = false;
    if (args.Has(QStringLiteral("--comment"))) {
        file->Comment = args.Value(QStringLiteral("--comment"));
        notesChanged = true;
    } else if (args.Has(QStringLiteral("--comment-file"))) {
        // An unreadable file throws here, before Commit is reached, even when a rename was already
        // made above.
        file->Comment = QString::fromUtf8(ReadInputFile(args.Value(QStringLiteral("--comment-file"))));
        notesChanged = true;
    }
    if (args.Has(QStringLiteral("--properties-file"))) {
        file->Properties = PropertyText(ReadInputFile(args.Value(QStringLiteral("--properties-file"))));
        notesChanged = true;
    }
    if (notesChanged)
        db->WriteNotes(*file);
    ThrowIfWriteFailed(db);
    // Only a comment is marked; new property lines are written without a mark. The mark follows
    // the first check, so it is not set for a comment that failed to be written.
    if (args.Has(QStringLiteral("--comment")) || args.Has(QStringLiteral("--comment-file")))
        UserCommentMarks::Mark(*db, id); // a rescan keeps it
    // Checked a second time because the mark is a write too; Commit comes only when both checks
    // have passed.
    ThrowIfWriteFailed(db);
    db->Commit();
    return ExitOk;
}

const CliRegistration registration(
    {QStringLiteral("edit"),
     QStringLiteral("edit CATALOGUE ID [--name T] [--comment T | --comment-file F] [--properties-file F]"),
     QStringLiteral("changes caption, comment and property lines"),
     QStringLiteral("  --name T              the new caption\n"
                    "  --comment T           the new comment\n"
                    "  --comment-file F      the comment from a file's bytes, as they are\n"
                    "  --properties-file F   the property lines (name=value) from a file"),
     Edit});

} // namespace

} // namespace quorbis

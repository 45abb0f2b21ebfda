// qrb report CATALOGUE ID FILE --format html|xml|text [--subfolders] [--exact] [--health]

#include "cli/CliCatalogue.h"
#include "cli/CliPathArgument.h"
#include "output/BranchReport.h"
#include "output/EntryCells.h"
#include "output/ReportWriter.h"

#include <fcntl.h>
#include <unistd.h>

namespace quorbis {

namespace {

// Writes a report on a catalogue folder to a file, as HTML, XML or text. Report reads the whole
// table from the catalogue, ReportLines turns it into lines, and SaveReport or SaveReportAtBytes
// stores them, depending on whether the file name is UTF-8. The enumerators double as positions in
// the word list Report gives to Choice, so both must keep the same order.
enum ReportFormat { FormatHtml, FormatXml, FormatText };

// Only the HTML form uses the database and the ID, for the folder's path in its heading. The other
// two are made from the table alone.
QStringList ReportLines(TQORBDatabase &db, std::int32_t id, int format, const ReportTable &table)
{
    switch (format) {
    case FormatHtml:
        return HtmlReportLines(QStringLiteral("Talvern Quorbis report"), db.GetEntryPath(id, 0), table);
    case FormatXml: return XmlReportLines(table);
    default: return TextReportLines(table);
    }
}

// A report whose own name is not UTF-8 (Qt would name the file by its readable
// form): written beside it under a name of its own, then renamed to the bytes given,
// so that a failure leaves no partial report.
bool SaveReportAtBytes(const QByteArray &path, const QStringList &lines)
{
    // The part file lies in the target's folder, so the rename stays within one file system and
    // swaps the report in as one step.
    const QByteArray part = path + ".part";
    // O_TRUNC empties a part file left by an earlier run. The mode 0666 is narrowed by the user's
    // umask.
    const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const QByteArray bytes = ReportBytes(lines);
    qsizetype written = 0;
    // write() may take fewer bytes than asked: of 10000 bytes it may take 4096, and the next call
    // starts there with the remaining 5904.
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        // An error or no progress ends the loop with written too small, which the length test
        // below catches.
        if (count <= 0)
            break;
        written += count;
    }
    // The data is forced to disk before the rename, so that the final name does not come to stand
    // for contents not yet stored.
    const bool whole = written == bytes.size() && ::fsync(fd) == 0;
    // close() stands first so that the descriptor is closed also after a failed write. The rename
    // is reached only when everything before it succeeded.
    if (::close(fd) != 0 || !whole || ::rename(part.constData(), path.constData()) != 0) {
        ::unlink(part.constData());
        return false;
    }
    return true;
}

int Report(CliContext &context)
{
    const CliArgs args(context.args, {{QStringLiteral("--format"), true},
                                      {QStringLiteral("--subfolders"), false},
                                      {QStringLiteral("--exact"), false},
                                      {QStringLiteral("--health"), false}});
    if (args.Positional().size() != 3)
        throw CliUsageError(QStringLiteral("report takes CATALOGUE ID FILE"));
    if (!args.Has(QStringLiteral("--format")))
        throw CliUsageError(QStringLiteral("report needs --format html|xml|text"));
    // Choice gives the position of the word: "xml" is 1, which is FormatXml.
    const int format = args.Choice(QStringLiteral("--format"),
                                   {QStringLiteral("html"), QStringLiteral("xml"), QStringLiteral("text")});
    const std::int32_t id = args.IdAt(1, 0);
    auto db = OpenCatalogue(context, args.Positional(0), CliAccess::Read);
    if (id != 0)
        ReadWholeEntry(*db, id);
    ReportScope scope;
    scope.subfolders = args.Has(QStringLiteral("--subfolders"));
    // An HTML page is for people: it keeps the sizes and dates as the window shows them.
    scope.exactValues = args.Has(QStringLiteral("--exact")) && format != FormatHtml;
    scope.health = args.Has(QStringLiteral("--health"));
    QStringList captions;
    for (const EntryColumn column : FilesListColumns())
        captions << EntryColumnCaption(column);
    // The table is read in full before the output file is touched, so a failure while reading
    // leaves an existing report alone.
    const ReportTable table = ReadReportTable(*db, id, scope, captions);
    const QString fileName = args.Positional(2);
    const QStringList lines = ReportLines(*db, id, format, table);
    const QByteArray bytes = OriginalPathBytes(fileName);
    // Equal bytes mean that the readable name names the same file, and the ordinary SaveReport can
    // be used.
    const bool saved = bytes == fileName.toUtf8() ? SaveReport(fileName, lines) : SaveReportAtBytes(bytes, lines);
    if (!saved)
        throw QrbError(QStringLiteral("%1: cannot write the report").arg(fileName));
    return ExitOk;
}

const CliRegistration registration(
    {QStringLiteral("report"),
     QStringLiteral("report CATALOGUE ID FILE --format html|xml|text [--subfolders] [--exact] [--health]"),
     QStringLiteral("the folder's report, as the window writes it"),
     QStringLiteral("  the folder's files in the Files list's first order, all its columns\n"
                    "  --format html|xml|text   an HTML page, an XML document or comma-separated text\n"
                    "  --subfolders             every entry below the folder, in tree order, with a Path column\n"
                    "  --exact                  sizes in bytes and ISO 8601 dates (XML and text only)\n"
                    "  --health                 a Verified column: each volume's last verification (qrb verify)"),
     Report});

} // namespace

} // namespace quorbis

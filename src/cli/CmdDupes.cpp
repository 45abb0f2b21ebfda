// qrb dupes CATALOGUE... [--by checksum|name-size] [--min-size KB] [--unique]

#include "cli/CliCatalogue.h"
#include "cli/CliOutput.h"
#include "cli/CliToolRun.h"
#include "search/DuplicateFinder.h"

#include <QFile>
#include <QJsonArray>
#include <algorithm>
#include <sys/stat.h>

namespace quorbis {

namespace {

const std::vector<CliOption> kOptions = {
    {QStringLiteral("--by"), true},
    {QStringLiteral("--min-size"), true},
    {QStringLiteral("--unique")},
};

constexpr int kMaxKB = 4000000; // as the size fields of scan and search

// Automatic leaves the choice of key to the finder; Dupes asks it afterwards through UsedKey.
DuplicateKey KeyFrom(const CliArgs &args)
{
    if (!args.Has(QStringLiteral("--by")))
        return DuplicateKey::Automatic;
    // Choice gives the position in the list, so 0 is checksum and 1 is name-size; the order of the
    // two words matters.
    return args.Choice(QStringLiteral("--by"), {QStringLiteral("checksum"), QStringLiteral("name-size")}) == 0
               ? DuplicateKey::Checksum
               : DuplicateKey::NameSize;
}

// The catalogues named, each file once: the engine refuses to open one file twice in a
// process ("in use"), and a catalogue compared with itself would only list every file
// as its own copy. A name that cannot be looked at is kept, so that opening it reports why.
QStringList DistinctCatalogues(const QStringList &names)
{
    QStringList distinct;
    // An inode number is unique only within its device, so the pair of both identifies a file.
    std::vector<std::pair<dev_t, ino_t>> seen;
    for (const QString &name : names) {
        struct stat info {};
        // stat follows symbolic links, so a link and its target give the same pair, as do "a.qrb"
        // and "./a.qrb". Names for which stat fails are not compared with each other.
        if (::stat(QFile::encodeName(name).constData(), &info) == 0) {
            const std::pair<dev_t, ino_t> identity{info.st_dev, info.st_ino};
            // The first spelling given stays and the order is kept; later names of the same file
            // are dropped.
            if (std::find(seen.begin(), seen.end(), identity) != seen.end())
                continue;
            seen.push_back(identity);
        }
        distinct.append(name);
    }
    return distinct;
}

// Text and JSON shapes of the files found; the catalogue named only when there are several.
class DupesPrinter {
public:
    // Both arguments are kept as references, so the context and the list of names must outlive the
    // printer.
    DupesPrinter(CliContext &context, const QStringList &catalogues)
        : m_context(context), m_catalogues(catalogues)
    {
    }

    QString Line(const DuplicateFile &file) const
    {
        const QString path = TextName(file.Path());
        // The list counted here is the one without repeats: "dupes a.qrb ./a.qrb" leaves one
        // catalogue, and its paths are printed without a prefix.
        return m_catalogues.size() > 1 ? TextName(m_catalogues.at(file.Catalogue)) + QStringLiteral(": ") + path
                                       : path;
    }

    QJsonObject Json(const DuplicateFile &file) const
    {
        // Catalogue is an index into the list of names, which is why Dupes opens the catalogues in
        // the order of that list. Path and name go out as they are, without the TextName used for
        // text output.
        return {{QStringLiteral("catalogue"), m_catalogues.at(file.Catalogue)},
                {QStringLiteral("id"), file.ID},
                {QStringLiteral("size"), static_cast<qint64>(file.Size)},
                {QStringLiteral("path"), file.Path()}};
    }

    void Groups(const std::vector<DuplicateGroup> &groups, DuplicateKey key)
    {
        if (m_context.json) {
            // The field's name depends on the key really used, so the caller must pass the
            // finder's UsedKey, not the Automatic of the options.
            const QString keyName = key == DuplicateKey::Checksum ? QStringLiteral("checksum") : QStringLiteral("name");
            QJsonArray all;
            for (const DuplicateGroup &group : groups) {
                QJsonArray files;
                for (const DuplicateFile &file : group.Files)
                    files.append(Json(file));
                all.append(QJsonObject{{QStringLiteral("size"), static_cast<qint64>(group.Size)},
                                       {keyName, group.Key},
                                       {QStringLiteral("files"), files}});
            }
            PrintJson(m_context.out, all);
            return;
        }
        for (std::size_t i = 0; i < groups.size(); ++i) {
            // The blank line goes before each group but the first, so the output does not end with
            // one.
            if (i > 0)
                m_context.out << '\n';
            for (const DuplicateFile &file : groups[i].Files)
                m_context.out << Line(file) << '\n';
        }
    }

    void Files(const std::vector<DuplicateFile> &files)
    {
        if (m_context.json) {
            QJsonArray all;
            for (const DuplicateFile &file : files)
                all.append(Json(file));
            PrintJson(m_context.out, all);
            return;
        }
        for (const DuplicateFile &file : files)
            m_context.out << Line(file) << '\n';
    }

private:
    CliContext &m_context;
    const QStringList &m_catalogues;
};

int Dupes(CliContext &context)
{
    const CliArgs args(context.args, kOptions);
    if (args.Positional().isEmpty())
        throw CliUsageError(QStringLiteral("give at least one catalogue"));
    DuplicateOptions options;
    options.By = KeyFrom(args);
    // Widened to 64 bits before the multiplication: the largest value, 4000000 KB, is 4096000000
    // bytes, beyond the 2147483647 a 32-bit int can hold.
    if (args.Has(QStringLiteral("--min-size")))
        options.MinSize = std::int64_t{args.Number(QStringLiteral("--min-size"), 0, kMaxKB)} * 1024;
    RunControl control; // Ctrl+C stops it (CliToolWatch)
    options.Control = &control;

    const QStringList names = DistinctCatalogues(args.Positional());
    // This vector owns the databases and the next one lends them to the finder. Growth moves only
    // the unique_ptrs, not the databases, so the plain pointers stay valid.
    std::vector<std::unique_ptr<TQORBDatabase>> open;
    std::vector<TQORBDatabase *> catalogues;
    for (const QString &file : names) {
        open.push_back(OpenCatalogue(context, file, CliAccess::Read));
        catalogues.push_back(open.back().get());
    }
    // Started after the last catalogue is open, because opening may ask for a password. Being
    // declared after control, the watch is destroyed first, so its thread never uses a control
    // that is gone.
    const CliToolWatch watch(control);
    DuplicateFinder finder(catalogues, options);
    DupesPrinter printer(context, names);
    if (args.Has(QStringLiteral("--unique"))) {
        const std::vector<DuplicateFile> unique = finder.FindUnique();
        // After Ctrl+C nothing is printed, since a search cut short could call a file unique whose
        // copy was not reached yet. The cancel flag is asked rather than control, which an engine
        // failure stops as well.
        if (CliCancelRequested())
            return ExitCancelled;
        printer.Files(unique);
    } else {
        const std::vector<DuplicateGroup> groups = finder.FindDuplicates();
        if (CliCancelRequested())
            return ExitCancelled;
        printer.Groups(groups, finder.UsedKey());
    }
    // Tested after printing: what was found is still put out, but the command ends with an error,
    // so a script cannot take the list for complete.
    if (!finder.Completed())
        throw QrbError(QStringLiteral("a catalogue could not be read to its end"));
    return ExitOk;
}

const CliRegistration registration(
    {QStringLiteral("dupes"),
     QStringLiteral("dupes CATALOGUE... [--by checksum|name-size] [--min-size KB] [--unique]"),
     QStringLiteral("files that occur more than once (or, with --unique, only once) across the catalogues"),
     QStringLiteral(
         "  Files are the files of scanned folders: folders, empty files and the members of\n"
         "  archives are left out.\n"
         "  --by checksum     same size and same SHA-256 (scans made with --checksums); files\n"
         "                    without a checksum are left out\n"
         "  --by name-size    same size and same name (case as stored)\n"
         "                    Default: checksum when every catalogue holding files of the same\n"
         "                    size has checksums, else name-size.\n"
         "  --min-size KB     only files of at least this size\n"
         "  --unique          the files that have no copy anywhere in the catalogues given; with\n"
         "                    checksums, a file without one counts only when its size is unique\n"
         "  Output: the catalogue paths of each group's files (as qrb path gives them), the\n"
         "  largest files first, a blank line between groups; each path is preceded by\n"
         "  \"CATALOGUE: \" when more than one catalogue is given (a file named twice, under\n"
         "  any name, counts once).\n"
         "  --json   an array of groups {\"size\", \"checksum\" or \"name\", \"files\": [{\"catalogue\",\n"
         "           \"id\", \"size\", \"path\"}]}; with --unique an array of such files"),
     Dupes});

} // namespace

} // namespace quorbis

// qrb info FILE [scan options]

#include "cli/CliOutput.h"
#include "cli/CliScanOptions.h"
#include "entry/PropertyList.h"
#include "scanning/archives/ArchiveTree.h"
#include "scanning/chain/FileInfoChain.h"
#include "scanning/engine/FolderListing.h"
#include "scanning/info/DriveKind.h"
#include "shell/ErrorReport.h"

#include <QFileInfo>

namespace quorbis {

namespace {

// The record the scanner would start from for the file: name, attributes, dates, size.
FilePtr DiskRecord(const QFileInfo &info)
{
    const FolderListing folder(QFile::encodeName(info.absolutePath()));
    DiskEntry entry;
    const QByteArray name = QFile::encodeName(info.fileName());
    // IsOpen() is tested first, so Stat is not tried on a folder that failed to open. Both
    // failures end in the same message.
    if (!folder.IsOpen() || !folder.Stat(name, entry))
        throw QrbError(QStringLiteral("cannot read %1").arg(info.filePath()));
    if (entry.Kind == DiskEntry::EntryKind::Folder)
        throw QrbError(QStringLiteral("%1 is a folder, not a file").arg(info.filePath()));
    // ID 0 matters later: Info passes this record's ID to the member tree as the parent of the
    // top-level members.
    FilePtr file = TQORBFile::Acquire(0);
    file->Name = info.fileName();
    file->Attributes = entry.Attributes;
    file->FileSize = entry.Size;
    file->Created = entry.Created;
    file->Modified = entry.Modified;
    file->Accessed = entry.Accessed;
    return file;
}

void PrintRecord(const TQORBFile &file, QTextStream &out)
{
    // Attributes appear twice, as a base 16 number and as text: the value 32 is written as 0x20,
    // then its wording.
    out << "Name: " << file.Name << '\n'
        << "Attributes: 0x" << QString::number(file.Attributes, 16) << ' ' << AttributesToText(file.Attributes) << '\n'
        << "Size: " << file.FileSize << '\n'
        << "Created: " << DateTimeText(file.Created) << '\n'
        << "Modified: " << DateTimeText(file.Modified) << '\n'
        << "Accessed: " << DateTimeText(file.Accessed) << '\n'
        << "Attachment: " << AttachTypeToText(file.AttachType) << ' ' << file.AttachSize() << " bytes\n";
    // The comment's heading is left out with an empty comment, while "Properties:" is written even
    // when no line follows it.
    if (!file.Comment.isEmpty())
        out << "Comment:\n" << file.Comment << '\n';
    out << "Properties:\n";
    for (const PropertyLine &line : SplitProperties(file.Properties))
        out << line.first << '=' << line.second << '\n';
}

// The entry with its archive members nested as "children", to the bottom.
QJsonObject EntryWithMembers(const TQORBFile &file, const ArchiveTree &members)
{
    QJsonObject entry = EntryToJson(file);
    const std::vector<const TQORBFile *> children = members.Children(file.ID);
    // An entry without members gets no "children" key at all, not an empty array.
    if (!children.empty()) {
        QJsonArray nested;
        for (const TQORBFile *child : children)
            nested.append(EntryWithMembers(*child, members));
        entry.insert(QStringLiteral("children"), nested);
    }
    return entry;
}

// Depth-first walk: a member's line is followed by its own members before its next sibling. Each
// level adds two spaces, and Info starts at depth 1, so top-level members stand two spaces in from
// "Members:".
void PrintMembers(const ArchiveTree &members, std::int32_t parentId, int depth, QTextStream &out)
{
    for (const TQORBFile *member : members.Children(parentId)) {
        out << QString(depth * 2, QLatin1Char(' ')) << member->Name
            << (member->IsFolder() ? QStringLiteral("/") : QString()) << '\t' << member->FileSize << '\t'
            << DateTimeText(member->Modified) << '\n';
        // The member's ID becomes the parent ID one level down. The recursion ends where
        // Children() returns nothing.
        PrintMembers(members, member->ID, depth + 1, out);
    }
}

int Info(CliContext &context)
{
    const CliArgs args(context.args, ScanOptionList());
    if (args.Positional().size() != 1)
        throw CliUsageError(QStringLiteral("give one file"));
    const QFileInfo info(args.Positional(0));
    TScanningParams params;
    CliScanChoices choices;
    ApplyScanOptions(args, params, choices);
    params.RootPath = info.absolutePath() + QLatin1Char('/');
    // The drive is asked about only when the options do not already force the removable setting.
    params.Removable = choices.ForceRemovable || IsRemovableDrive(info.absoluteFilePath());

    // A missing file or a folder throws here, before the chain runs or anything is printed.
    FilePtr file = DiskRecord(info);
    // Archive members go to a tree in memory; the record itself has ID 0.
    ArchiveTree members(1);
    // The tree must be attached before the chain runs. params holds a plain pointer to this local
    // object, which both output forms read afterwards.
    params.ArchiveStore = &members;
    // In quick mode the chain is skipped, so the record keeps just what DiskRecord found and the
    // tree stays empty.
    if (!params.QuickMode())
        RunFileInfoChain(info.absoluteFilePath(), *file, params);
    if (context.json) {
        PrintJson(context.out, EntryWithMembers(*file, members));
    } else {
        PrintRecord(*file, context.out);
        if (members.Count() > 0) {
            context.out << "Members:\n";
            PrintMembers(members, file->ID, 1, context.out);
        }
    }
    return ExitOk;
}

// ScanOptionHelp() runs while namespace-scope objects are being initialised, so it cannot count on
// globals of other source files being ready.
const CliRegistration registration({QStringLiteral("info"), QStringLiteral("info FILE [scan options]"),
                                    QStringLiteral("runs the file-information chain on one file, no catalogue kept"),
                                    QStringLiteral("  --json   the entry the scan would write\n") + ScanOptionHelp(), Info});

} // namespace

} // namespace quorbis

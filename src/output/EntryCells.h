#pragma once
// The texts of an entry's cells as the file lists show them. Kept without widgets
// so that the lists, the reports and qrb write the same texts.

#include "entry/QORBFile.h"

#include <QString>
#include <vector>

namespace quorbis {

enum class EntryColumn {
    Name, Folder, Size, Attributes, Created, Modified, Accessed, Attach, Description, Comment
};

// The cell text of a record in a column; folder is the Folder column's text.
QString EntryCellText(const TQORBFile &file, EntryColumn column, const QString &folder = {});
// A stored date-time in the locale's short date, with the long time unless midnight;
// "" for a date not known.
QString EntryDateText(DateTime value);
// A property value as the window shows it: a PDF date ("D:20250208122304+01'00'",
// any tail of the fields may be missing) as a date-time of the locale, in local
// time; any other value unchanged.
QString PropertyValueText(const QString &value);
// The description of a name's type ("Folder" for folders) by its whole name.
QString EntryTypeName(const QString &name, bool isFolder);
// 0 folder, 1 volume root, 2 anything else: the Files list's first sort key.
int EntryKind(const TQORBFile &file);

// The Files list's columns in their order, hidden ones included.
const std::vector<EntryColumn> &FilesListColumns();
// A column's caption in the program's first language ("Name", "Size", ...).
QString EntryColumnCaption(EntryColumn column);
// The records in the Files list's first order: folders, volume roots, the rest,
// each by name without regard to case, equal names by ID.
std::vector<const TQORBFile *> InFilesListOrder(const TQORBFileList &records);

} // namespace quorbis

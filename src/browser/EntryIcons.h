#pragma once
// Icons and type names for entries, keyed by name, directory flag and kind only:
// the file itself is never touched (it usually lies on a disk that is not there).

#include <QIcon>
#include <QString>

namespace quorbis {

namespace EntryIcons {

// The icon theme in use; falls back to a theme that is installed with the program.
void EnsureTheme();

QIcon ForEntry(const QString &name, bool isFolder);
QIcon Folder(bool open);
QIcon Documents(bool open); // volume roots
QIcon Favourites();         // bookmarks
QIcon Desktop();            // the catalogue's root node
// One icon with closed (Off) and open (On) states: views draw the open state for
// expanded nodes.
QIcon OpenAndClosed(const QIcon &closed, const QIcon &open);
// The MIME type's comment for the name ("folder" types for folders).
QString TypeName(const QString &name, bool isFolder);

} // namespace EntryIcons

} // namespace quorbis

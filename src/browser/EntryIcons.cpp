/*
 * Chooses themed icons and type names for entries from the name and a folder flag. ForEntry()
 * turns a name into a MIME type and looks the type up in a cache that lasts for the whole run, so
 * EnsureTheme() should come before it. The other functions ask the theme for fixed names, mostly
 * with a second name to fall back on.
 */
#include "browser/EntryIcons.h"

#include "output/EntryCells.h"

#include <QHash>
#include <QMimeDatabase>

namespace quorbis {

namespace EntryIcons {
namespace {

// By the whole name: "a.tar.gz", "Makefile" and "README" have types of their own
// that the last extension alone would miss.
QMimeType MimeFor(const QString &name, bool isFolder)
{
    static const QMimeDatabase mimes;
    if (isFolder)
        return mimes.mimeTypeForName(QStringLiteral("inode/directory"));
    return mimes.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
}

QIcon Themed(const QString &name, const QString &fallback)
{
    // Gives a null icon when the theme has neither name, which ForEntry() tests for.
    return QIcon::fromTheme(name, QIcon::fromTheme(fallback));
}

} // namespace

void EnsureTheme()
{
    // "hicolor" is the bare base theme that others fall back on, so it counts as no theme.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
}

QIcon ForEntry(const QString &name, bool isFolder)
{
    if (isFolder)
        return Folder(false);
    // One theme lookup per type: folders of thousands of files share a few icons.
    static QHash<QString, QIcon> cache;
    const QMimeType type = MimeFor(name, false);
    const QString key = type.name();
    // Keyed by type, so "a.txt" and "b.txt" share one entry. The result is stored even if it is
    // null.
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    const QIcon icon = Themed(type.iconName(), type.genericIconName()).isNull()
                           ? QIcon::fromTheme(QStringLiteral("text-x-generic"))
                           : Themed(type.iconName(), type.genericIconName());
    cache.insert(key, icon);
    return icon;
}

QIcon Folder(bool open)
{
    return open ? Themed(QStringLiteral("folder-open"), QStringLiteral("folder"))
                : QIcon::fromTheme(QStringLiteral("folder"));
}

QIcon Documents(bool open)
{
    return open ? Themed(QStringLiteral("folder-documents-open"), QStringLiteral("folder-documents"))
                : Themed(QStringLiteral("folder-documents"), QStringLiteral("drive-harddisk"));
}

QIcon Favourites()
{
    return Themed(QStringLiteral("folder-favorites"), QStringLiteral("starred"));
}

QIcon Desktop()
{
    return Themed(QStringLiteral("user-desktop"), QStringLiteral("computer"));
}

QIcon OpenAndClosed(const QIcon &closed, const QIcon &open)
{
    QIcon icon;
    // Both states get the same three sizes, so a node's icon keeps its size when it opens.
    for (const int size : {16, 22, 32}) {
        icon.addPixmap(closed.pixmap(size), QIcon::Normal, QIcon::Off);
        icon.addPixmap(open.pixmap(size), QIcon::Normal, QIcon::On);
    }
    return icon;
}

QString TypeName(const QString &name, bool isFolder)
{
    return EntryTypeName(name, isFolder);
}

} // namespace EntryIcons

} // namespace quorbis

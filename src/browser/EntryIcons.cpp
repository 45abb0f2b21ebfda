#include "browser/EntryIcons.h"

#include <QHash>
#include <QMimeDatabase>

namespace EntryIcons {
namespace {

QString Extension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

QMimeType MimeFor(const QString &name, bool isFolder)
{
    static const QMimeDatabase mimes;
    if (isFolder)
        return mimes.mimeTypeForName(QStringLiteral("inode/directory"));
    return mimes.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
}

QIcon Themed(const QString &name, const QString &fallback)
{
    return QIcon::fromTheme(name, QIcon::fromTheme(fallback));
}

} // namespace

void EnsureTheme()
{
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
}

QIcon ForEntry(const QString &name, bool isFolder)
{
    if (isFolder)
        return Folder(false);
    // One lookup per extension: folders of thousands of files share a few icons.
    static QHash<QString, QIcon> cache;
    const QString key = Extension(name);
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    const QMimeType type = MimeFor(name, false);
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
    for (const int size : {16, 22, 32}) {
        icon.addPixmap(closed.pixmap(size), QIcon::Normal, QIcon::Off);
        icon.addPixmap(open.pixmap(size), QIcon::Normal, QIcon::On);
    }
    return icon;
}

QString TypeName(const QString &name, bool isFolder)
{
    static QHash<QString, QString> cache;
    const QString key = isFolder ? QStringLiteral("/") : Extension(name);
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    const QString comment = MimeFor(name, isFolder).comment();
    cache.insert(key, comment);
    return comment;
}

} // namespace EntryIcons

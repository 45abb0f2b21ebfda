/*
 * Stores the list as a count plus numbered strings in the settings and expands it, on demand, into
 * catalogue files. Add and Remove both read the whole list through Items, change it in memory and
 * hand it back to SetItems, which rewrites the key. Nothing is cached between calls, so each one
 * works from what the store holds at that moment.
 */
#include "search/CatalogueLibrary.h"

#include "shell/SettingsStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

namespace quorbis::CatalogueLibrary {

namespace {

const QString kKey = QStringLiteral("Library");
const QString kCount = QStringLiteral("Count");

QString ItemName(qsizetype index)
{
    return QStringLiteral("Item%1").arg(index);
}

QString Absolute(const QString &path)
{
    // Clean absolute form, so that "a/../b" and "b" compare equal when Add looks for an entry
    // already listed.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

QStringList Items()
{
    const SettingsStore store(kKey, SettingsStore::Mode::ReadOnly);
    QStringList items;
    const std::int32_t count = store.ReadInteger(kCount);
    for (std::int32_t i = 0; i < count; ++i) {
        // An empty entry is dropped, so the list can be shorter than the stored count.
        const QString item = store.ReadString(ItemName(i));
        if (!item.isEmpty())
            items << item;
    }
    return items;
}

void SetItems(const QStringList &items)
{
    SettingsStore store(kKey);
    // Clear the key first: going from three items to two would otherwise leave the old Item2
    // behind.
    store.RemoveKey();
    store.WriteInteger(kCount, static_cast<std::int32_t>(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i)
        store.WriteString(ItemName(i), items.at(i));
    store.Sync();
}

bool Add(const QString &path, QString &problem)
{
    const QString item = Absolute(path);
    const QFileInfo info(item);
    if (!info.isFile() && !info.isDir()) {
        problem = QStringLiteral("%1 is neither a catalogue file nor a folder").arg(item);
        return false;
    }
    QStringList items = Items();
    if (!items.contains(item)) {
        items << item;
        SetItems(items);
    }
    return true;
}

bool Remove(const QString &path)
{
    QStringList items = Items();
    // A path listed exactly as typed goes with the first call; the second then finds nothing more
    // of it, so no entry is counted twice.
    const qsizetype removed = items.removeAll(path) + items.removeAll(Absolute(path));
    if (removed == 0)
        return false;
    SetItems(items);
    return true;
}

QStringList Catalogues(const QStringList &items)
{
    QStringList catalogues;
    QSet<QString> seen;
    const auto take = [&](const QString &file) {
        // The canonical path is only the key for spotting repeats, such as a file listed itself
        // and also lying below a listed folder. It is empty for a file that no longer exists.
        const QString canonical = QFileInfo(file).canonicalFilePath();
        if (!canonical.isEmpty() && !seen.contains(canonical)) {
            seen.insert(canonical);
            catalogues << file;
        }
    };
    for (const QString &item : items) {
        const QFileInfo info(item);
        if (info.isFile()) {
            take(item);
            continue;
        }
        if (!info.isDir())
            continue;
        QStringList found;
        QDirIterator files(item, {QStringLiteral("*.qrb")}, QDir::Files | QDir::Readable | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (files.hasNext())
            found << files.next();
        found.sort();
        for (const QString &file : found)
            take(file);
    }
    return catalogues;
}

} // namespace quorbis::CatalogueLibrary

#pragma once
// A look at a catalogue file's own page inventory, without the engine. The engine
// notices that pages are missing from a file cut short only when it reads one of
// them, and meanwhile takes new pages at the end of the file, growing the cut file
// into a worse one. Reading the inventory first tells such a file before anything
// is written to it.

#include <QString>
#include <optional>

namespace quorbis {

struct FilePages {
    qint64 inUse = 0;   // pages the inventory marks as in use (the highest one + 1)
    qint64 present = 0; // whole pages the file holds
    // When present < inUse: whether a page of the file points at a missing data page.
    // A disk that filled up while the engine wrote leaves pages marked in use that
    // nothing points at (the engine writes a page before any pointer to it); a file
    // cut short loses pages that are pointed at.
    bool missingReferenced = false;
    // The range before the next inventory page is full, but that page lies past the
    // end: the engine's validation looks for it there without end.
    bool inventoryMissing = false;
    // The first inventory page that is no inventory page (-1: none). Zeroed, it
    // reads as "every page in use", and the engine's validation then walks past the
    // end of the file without end.
    qint64 damagedInventory = -1;
};

// The file's pages; nullopt when it is no database file of the layouts this check
// knows (on-disk structure 12 and 13), or cannot be read.
std::optional<FilePages> ReadFilePages(const QString &fileName);

// What is wrong with the file's fixed pages (header, page inventories, the inventory
// of change numbers at page 2, the engine's list of its inventories) or with its
// length, as a sentence ("its page inventory (page 1) is damaged", "it was cut short
// ..."); "" when this look finds nothing wrong or the file is no database file it knows.
QString FileStructureDamage(const QString &fileName);

// Reports (ReportError, with tag) a file whose FileStructureDamage is not empty. True
// when the file is whole, when the pages it misses are pointed at by none (left by a
// full disk, harmless), or when it cannot be told.
bool CheckFileComplete(const QString &fileName, const char *tag);

} // namespace quorbis

#pragma once
// Entries the user gave a caption other than their name on the disk. A rescan finds
// its rows by the names the disk has, so each renamed entry keeps that name beside
// it as a named value of TBL_SYSTEM ("Renamed.<ID>": ValueStr "disk", the name's
// UTF-8 in ValueBlob), which older readers of the file never look at. Only entries
// inside a scanned volume are recorded: nothing rescans the others.

#include "catalogue/QORBDatabase.h"

#include <QString>
#include <cstdint>
#include <unordered_map>

namespace quorbis {

class RenamedEntries {
public:
    // Gives the entry (read whole, as file) the caption and writes its row; the
    // name it had on the disk is kept on the first rename, and forgotten when the
    // caption turns back into it. Not committed.
    static void Rename(TQORBDatabase &database, TQORBFile &file, const QString &caption);
    // Records what Rename records, for a caller that writes the row itself.
    static void Record(TQORBDatabase &database, const TQORBFile &file, const QString &caption);
    // The entry's name on the disk when the user renamed it; "" when not renamed.
    static QString DiskName(TQORBDatabase &database, std::int32_t id);
    // Every renamed entry at once: ID -> name on the disk.
    static std::unordered_map<std::int32_t, QString> ReadAll(TQORBDatabase &database);
};

} // namespace quorbis

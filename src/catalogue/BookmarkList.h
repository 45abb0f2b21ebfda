#pragma once
// The bookmark list a catalogue keeps in its "DB_BOOKMARKS_LIST" value: captions
// with the entry IDs of the folders they lead to, stored as the node stream of the
// bookmark panel (32-bit little-endian integers; a -1 marker starts the current
// layout, an older one without it has single-byte string lengths).

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace quorbis {

struct Bookmark {
    QString Caption;
    std::int32_t FolderId = 0; // 0 when the stored text is not a number

    friend bool operator==(const Bookmark &, const Bookmark &) = default;
};

class BookmarkList {
public:
    // The top-level nodes of a stored stream, in either layout; an unreadable stream
    // (a short header, a record cut off) gives an empty list.
    static BookmarkList Load(const QByteArray &stream);
    // The stream in the current layout; empty for an empty list, so that no blob is
    // stored.
    QByteArray Save() const;

    std::vector<Bookmark> Items;
};

} // namespace quorbis

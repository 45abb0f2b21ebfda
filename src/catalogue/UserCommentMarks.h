#pragma once
// Which entries carry a comment the user wrote (in the Properties dialog or with
// qrb edit), so that a rescan refreshing a changed file keeps that comment and
// replaces only what the scanner put there (file_id.diz, CDDB). Each mark is a
// named value of TBL_SYSTEM ("Comment.<ID>"), which older readers of the file never
// look at; a mark left behind by a deleted entry names an ID that is never reused.

#include "catalogue/QORBDatabase.h"

#include <cstdint>
#include <unordered_set>

namespace quorbis {

class UserCommentMarks {
public:
    // Records that the comment of entry id was written by the user. Not committed.
    static void Mark(TQORBDatabase &database, std::int32_t id);
    static bool IsMarked(TQORBDatabase &database, std::int32_t id);
    // Every marked entry at once, for a rescan that would otherwise ask for thousands.
    static std::unordered_set<std::int32_t> ReadAll(TQORBDatabase &database);

    // For a volume whose comments were written before marks were kept (a catalogue of
    // an older version, or a branch imported from another catalogue): every entry
    // that exists now may carry the user's comment. Records the catalogue's last entry
    // ID for the volume rootId ("Comments.<root ID>"), once. Not committed.
    static void MarkUnknownUpToNow(TQORBDatabase &database, std::int32_t rootId);
    // The last entry ID whose comment is of unknown origin in the volume; 0 when none.
    static std::int32_t UnknownUpTo(TQORBDatabase &database, std::int32_t rootId);
};

} // namespace quorbis

#pragma once
// Where the member writer puts the entries it makes: the open catalogue during a
// scan, or an in-memory tree when no catalogue is kept (qrb info).

#include "entry/QORBFile.h"

#include <cstdint>

namespace quorbis {

class ArchiveEntryStore {
public:
    virtual ~ArchiveEntryStore() = default;
    // A new entry below file.ParentID with the main fields, Comment and Properties
    // of file, made in one step, so that a run killed meanwhile never keeps it
    // without its name. Sets file.ID and returns it; -1 when none could be made.
    virtual std::int32_t InsertEntry(TQORBFile &file) = 0;
    // Main fields, Comment and Properties of file.ID; false when there is no such entry.
    virtual bool ReadEntry(TQORBFile &file) = 0;
    // Writes the main fields, Comment and Properties of file.ID.
    virtual void WriteEntry(const TQORBFile &file) = 0;
};

} // namespace quorbis

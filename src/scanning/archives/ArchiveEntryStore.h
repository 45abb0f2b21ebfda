#pragma once
// Where the member writer puts the entries it makes: the open catalogue during a
// scan, or an in-memory tree when no catalogue is kept (qrb info).

#include "catalogue/QORBFile.h"

#include <cstdint>

namespace quorbis {

class ArchiveEntryStore {
public:
    virtual ~ArchiveEntryStore() = default;
    // A new entry below parentId; its ID, -1 when none could be made.
    virtual std::int32_t CreateEntry(std::int32_t parentId) = 0;
    // Main fields, Comment and Properties of file.ID; false when there is no such entry.
    virtual bool ReadEntry(TQORBFile &file) = 0;
    // Writes the main fields, Comment and Properties of file.ID.
    virtual void WriteEntry(const TQORBFile &file) = 0;
};

} // namespace quorbis

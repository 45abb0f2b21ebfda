#pragma once
// The options a volume was scanned with, kept with the catalogue so that a rescan
// walks it the same way. They are a named value of TBL_SYSTEM ("Scan.<root ID>",
// its blob a JSON object of the wizard's fields), which older readers of the file
// never look at. The folder, caption and comment are not options: the folder is
// the root's "PATH" property, the other two are the root's own columns.

#include "scanning/engine/VolumeScan.h"

#include <cstdint>
#include <optional>

namespace quorbis {

class ScanOptionsStore {
public:
    // Stores the options of settings for the volume root rootId. Not committed.
    static void Save(TQORBDatabase &database, std::int32_t rootId, const ScanSettings &settings);
    // The stored options (FolderPath, Caption and Comment empty); none for a root
    // scanned before options were kept, or whose value cannot be read.
    static std::optional<ScanSettings> Load(TQORBDatabase &database, std::int32_t rootId);
};

} // namespace quorbis

#pragma once
// One member of an archive, as a format reader hands it to the member writer.

#include "shell/ShrUtils.h"

#include <QString>
#include <cstdint>

namespace quorbis {

struct TArchiveFile {
    QString Name;             // path inside the archive, either separator
    DateTime Date = 0;       // 0 when the archive stores none or an invalid one
    std::int64_t PackedSize = 0; // read for skipping, never stored
    std::int64_t Size = 0;    // 64-bit where the format has it (ZIP64, TAR)
    std::uint32_t Attributes = 0;
    QString Comment;
};

} // namespace quorbis

#pragma once
// What a folder holds below it at any depth: the sizes of its files and how many
// there are. The stored size of a folder stays 0, as the format has it; these are
// computed from the entries. Archive members lie inside their archive's size and
// are not counted again.

#include <cstdint>
#include <unordered_map>

namespace quorbis {

class TQORBContext;

struct FolderTotal {
    std::int64_t bytes = 0;
    std::int64_t files = 0;
};

using FolderTotalMap = std::unordered_map<std::int32_t, FolderTotal>;

// Every folder's total, the catalogue's root (0) included, in two reads of the
// entries table whatever the number of folders; empty when a read fails.
FolderTotalMap ReadFolderTotals(TQORBContext &context);

} // namespace quorbis

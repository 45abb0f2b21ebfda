#pragma once
// The filters a scan applies to every file it lists (never to folders), in their
// order: include masks, exclude masks, lower and upper size bound, date bounds.

#include "scanning/ScanningParams.h"
#include "scanning/engine/FolderListing.h"

#include <QString>

namespace quorbis {

// True when the file name with its status passes every filter of params.
bool PassesScanFilters(const TScanningParams &params, const QString &name,
                       const DiskEntry &entry);

} // namespace quorbis

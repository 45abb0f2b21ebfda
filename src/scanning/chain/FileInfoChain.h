#pragma once
// The chain of extractors the scanner runs on every file it catalogues, and the
// read-through check for files on removable and optical drives.

#include "scanning/ScanningParams.h"

namespace quorbis {

// Runs the read-through check when params.Removable is on, then, unless the file is
// unreadable, the checksum when params.ComputeChecksums is on (taken from the check's
// read where there was one) and every extractor whose switch is on, in the fixed order.
void RunFileInfoChain(const QString &fileName, TQORBFile &file, TScanningParams &params);

// Reads the whole file in 8192-byte blocks; sets faUnreadable when it cannot be
// opened or a read fails, returns nothing or takes more than 5 seconds before the end.
// A read that blocks is given up after those 5 seconds, or at once when the walk's
// reads are abandoned, so a scratched disc never holds the walk. With
// params.ComputeChecksums on, a complete read adds the file's checksum property.
void CheckFileReadable(const QString &fileName, TQORBFile &file, TScanningParams &params);

// Whether the text cache takes this file: CacheMasks is not empty, the bare name
// matches one of them, and the file is smaller than CacheLimit unless CacheLimitCut
// is on.
bool WantsTextCache(const QString &fileName, const TQORBFile &file, const TScanningParams &params);

} // namespace quorbis

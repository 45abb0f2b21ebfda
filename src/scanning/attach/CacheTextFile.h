#pragma once
// The text cache (attachment kind 'T'): the first bytes of a file exactly as stored.

#include "scanning/ScanningParams.h"

namespace quorbis {

// Extractor without a gate (the chain decides by CacheMasks and the size rule): stores the first min(size, CacheLimit) bytes; an empty
// file gets kind 'T' with no bytes. A file that cannot be opened is left alone; one
// that cannot be read is left without attachment.
void CacheTextFile(const QString &fileName, TQORBFile &file, TScanningParams &params);

} // namespace quorbis

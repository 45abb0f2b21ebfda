#pragma once
// The text cache (attachment kind 'T'): the first bytes of a file exactly as stored.

#include "scanning/ScanningParams.h"

// Whether the chain caches this file: CacheMasks is not empty and the file's name
// matches one of them, and the file is smaller than CacheLimit unless CacheLimitCut
// is on. (The CacheText switch is the chain's to test.)
bool TextCacheWanted(const QString &fileName, const TQORBFile &file, const TScanningParams &params);

// Extractor without a gate: stores the first min(size, CacheLimit) bytes; an empty
// file gets kind 'T' with no bytes. A file that cannot be opened is left alone; one
// that cannot be read is left without attachment.
void CacheTextFile(const QString &fileName, TQORBFile &file, TScanningParams &params);

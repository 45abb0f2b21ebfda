// Feeds arbitrary bytes to the archive formats read through libarchive (compressed
// tar files, 7z, RAR 5, ISO 9660, cpio), as the extractor lists them.

#include "scanning/ScanningParams.h"
#include "scanning/archives/ArchiveTree.h"
#include "scanning/archives/ModernArchive.h"

#include <cstddef>
#include <cstdint>

using namespace quorbis;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    ArchiveTree tree(2);
    TScanningParams params;
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    ListModernArchiveBytes(bytes, 1, tree, params, QStringLiteral("fuzz"));
    return 0;
}

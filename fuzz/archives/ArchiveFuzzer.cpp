// Feeds arbitrary bytes to one archive reader through the dispatch; the reader's
// key comes from the build (one target per format).

#include "scanning/ScanningParams.h"
#include "scanning/archives/ArchiveInfo.h"
#include "scanning/archives/ArchiveTree.h"

#include <cstddef>
#include <cstdint>

using namespace quorbis;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    ArchiveTree tree(2);
    TScanningParams params;
    params.ArchiveStore = &tree;
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    ListArchive(QStringLiteral(QRB_ARCHIVE_KEY), bytes, 1, tree, params, QStringLiteral("fuzz"));
    return 0;
}

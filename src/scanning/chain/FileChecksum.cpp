#include "scanning/chain/FileChecksum.h"

#include "scanning/SourceFile.h"

#include <QCryptographicHash>
#include <algorithm>
#include <vector>

namespace quorbis {

namespace {

// Large enough that the system calls cost nothing next to the hashing, small
// enough to keep per thread.
constexpr qint64 kBlockSize = 1 << 20;

} // namespace

QByteArray FileChecksum(const QString &fileName, const std::atomic<bool> &interrupted)
{
    SourceFile source(fileName);
    if (!source.IsOpen())
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::vector<char> block(static_cast<std::size_t>(std::min(kBlockSize, std::max<qint64>(source.Size(), 1))));
    qint64 total = 0;
    for (;;) {
        if (interrupted)
            return {};
        const qint64 got = source.File().read(block.data(), static_cast<qint64>(block.size()));
        if (got < 0)
            return {};
        if (got == 0)
            break;
        hash.addData(QByteArrayView(block.data(), static_cast<qsizetype>(got)));
        total += got;
    }
    if (total != source.Size())
        return {};
    return hash.result().toHex();
}

} // namespace quorbis

// Runs one extractor on arbitrary bytes written to a file with the extractor's
// extension; the reader must stop quietly whatever the bytes are.

#include "scanning/info/FileInfoReaders.h"

#include <QDir>
#include <QFile>
#include <cstddef>
#include <cstdint>
#include <unistd.h>

using namespace quorbis;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QString path =
        QDir::tempPath() + QStringLiteral("/qrb-fuzz-%1.").arg(::getpid()) + QStringLiteral(QRB_FUZZ_EXTENSION);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    TScanningParams params;
    FilePtr record = TQORBFile::Acquire(1);
    QRB_FUZZ_READER(path, *record, params);
    return 0;
}

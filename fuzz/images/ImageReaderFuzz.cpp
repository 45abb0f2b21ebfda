// One libFuzzer entry for each image reader; QRB_FUZZ_READER names the reader.

#include "entry/QORBFile.h"
#include "scanning/images/ImageInfo.h"

#include <cstddef>
#include <cstdint>

using namespace quorbis;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FilePtr file = TQORBFile::Acquire();
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    QRB_FUZZ_READER(bytes, *file);
    return 0;
}

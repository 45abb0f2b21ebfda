// The volume serial text of arbitrary ID texts.

#include "scanning/info/VolumeSerial.h"

#include <QString>
#include <cstddef>
#include <cstdint>

using namespace quorbis;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = VolumeSerialText(
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    // The text must be empty, for an ID it cannot turn into a serial, or exactly 8 characters; any
    // other length traps as a crash.
    if (!text.isEmpty() && text.size() != 8)
        __builtin_trap();
    return 0;
}

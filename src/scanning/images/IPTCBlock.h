#pragma once
// IPTC datasets (JPEG APP13 segments, the Photoshop IPTC resource).

#include <QByteArrayView>
#include <cstdint>

namespace quorbis {

class ByteCursor;
class TQORBFile;

// One dataset the readers turn into a property.
struct TIPTCRecord {
    std::uint8_t Record;
    std::uint8_t Dataset;
    std::uint16_t MaxLength; // a longer value is passed over
    const char *Label;
};

// Reads size bytes from the source's current position and adds the datasets found in
// them to entry; nothing when fewer bytes are there (the source is then failed).
void ReadIPTCBlock(ByteCursor &source, std::int64_t size, TQORBFile &entry);

} // namespace quorbis

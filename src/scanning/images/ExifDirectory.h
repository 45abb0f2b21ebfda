#pragma once
// EXIF tags of a TIFF-structured block (a TIFF file's head, a JPEG's APP1 segment).

#include <QByteArrayView>
#include <cstdint>

namespace quorbis {

class TQORBFile;

// Reads the directory at offset (counted from the block's start) into properties of
// entry, following the pointers to the EXIF and interoperability directories where
// they stand. A directory already read in this block is not read again, so a pointer
// loop ends.
void ReadEXIFDirectory(QByteArrayView block, std::uint32_t offset, TQORBFile &entry, bool littleEndian);

// The header of a TIFF-structured block: "II" or "MM", 42, the first directory's
// offset. False when the block does not begin so.
bool ReadTIFFHeader(QByteArrayView block, std::uint32_t &offset, bool &littleEndian);

} // namespace quorbis

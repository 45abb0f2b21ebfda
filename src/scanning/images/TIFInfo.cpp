/*
 * Reads the EXIF tags of a TIFF file by treating the start of the file as one TIFF-structured
 * block.
 */
#include "scanning/images/ExifDirectory.h"
#include "scanning/images/ImageInfo.h"
#include "scanning/images/ImageText.h"

namespace quorbis {

namespace {

constexpr char kReadTIFInfoTag[] = "{6A4F4D0F-17B9-4DF4-9699-124845A6699F}";
// Only the file's head is read; directories beyond it give nothing.
constexpr qsizetype kHeadSize = 32769;

} // namespace

void ReadTIFData(QByteArrayView data, TQORBFile &file)
{
    // The head starts where the file does, so the file's offsets hold in it unchanged; the minimum
    // keeps shorter files within bounds.
    const QByteArrayView head = data.first(qMin(data.size(), kHeadSize));
    std::uint32_t offset = 0;
    bool littleEndian = false;
    if (ReadTIFFHeader(head, offset, littleEndian))
        ReadEXIFDirectory(head, offset, file, littleEndian);
}

void ReadTIFInfo(const QString &fileName, TQORBFile &file, TScanningParams &)
{
    ReadImageFile(fileName, QLatin1StringView("<tif><tiff>"), kReadTIFInfoTag, ReadTIFData, file);
}

} // namespace quorbis

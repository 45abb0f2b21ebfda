/*
 * Finds the IPTC data in a Photoshop file by stepping through the image resources that follow the
 * header and the colour mode data. The first IPTC resource is passed to the IPTC reader and ends
 * the walk, as does a block without the resource signature.
 */
#include "scanning/ByteCursor.h"
#include "scanning/images/IPTCBlock.h"
#include "scanning/images/ImageInfo.h"
#include "scanning/images/ImageText.h"

namespace quorbis {

namespace {

constexpr char kReadPSDInfoTag[] = "{FD4F969F-94E4-4868-8336-E572C0AABCF6}";
constexpr std::uint16_t kIPTCResource = 1028;

bool ReadHeader(ByteCursor &cursor)
{
    const QByteArrayView signature = cursor.Bytes(4);
    const std::uint16_t version = cursor.U16BE();
    const QByteArrayView reserved = cursor.Bytes(6);
    cursor.Skip(14); // channels, height, width, depth, colour mode
    // The reads above take the full 26 bytes before anything is judged. The explicit 6 is needed
    // because a view made from the bare literal would end at its first zero.
    return cursor.Ok() && signature == "8BPS" && version == 1 && reserved == QByteArrayView("\0\0\0\0\0\0", 6);
}

// Resources are padded to even file positions.
void SkipToEven(ByteCursor &cursor)
{
    if (cursor.Pos() % 2 != 0)
        cursor.Skip(1);
}

} // namespace

void ReadPSDData(QByteArrayView data, TQORBFile &file)
{
    ByteCursor cursor(data);
    if (!ReadHeader(cursor))
        return;
    cursor.Skip(cursor.U32BE()); // colour mode data
    cursor.U32BE();              // length of the resource section
    while (cursor.Ok()) {
        const QByteArrayView signature = cursor.Bytes(4);
        const std::uint16_t id = cursor.U16BE();
        const std::uint8_t nameLength = cursor.U8();
        if (!cursor.Ok() || signature != "8BIM")
            return;
        cursor.Skip(nameLength);
        // For a resource at 40 with an empty name, the name length byte ends at 47, so one padding
        // byte brings the size field to 48.
        SkipToEven(cursor);
        const std::uint32_t size = cursor.U32BE();
        if (!cursor.Ok())
            return;
        if (id == kIPTCResource) {
            ReadIPTCBlock(cursor, size, file);
            return;
        }
        cursor.Skip(size);
        SkipToEven(cursor);
    }
}

void ReadPSDInfo(const QString &fileName, TQORBFile &file, TScanningParams &)
{
    ReadImageFile(fileName, QLatin1StringView("<psd><pdd>"), kReadPSDInfoTag, ReadPSDData, file);
}

} // namespace quorbis

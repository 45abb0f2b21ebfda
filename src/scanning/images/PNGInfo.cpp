/*
 * Walks the chunks of a PNG file after checking its signature and adds the short uncompressed text
 * chunks to the entry as properties, keyword as name and text as value. It stops after the end
 * chunk or when the bytes run out.
 */
#include "entry/QORBFile.h"
#include "scanning/ByteCursor.h"
#include "scanning/images/ImageInfo.h"
#include "scanning/images/ImageText.h"

namespace quorbis {

namespace {

constexpr char kReadPNGInfoTag[] = "{3CD3CF00-2FD4-47E3-9C09-DF6F8E024ADC}";
constexpr QByteArrayView kSignature("\211PNG\r\n\032\n", 8);
// Longer text chunks are passed over.
constexpr std::uint32_t kMaxTextChunk = 1024;

// "keyword NUL text": both must be there.
void AddTextChunk(QByteArrayView chunk, TQORBFile &file)
{
    const qsizetype zero = chunk.indexOf('\0');
    if (zero < 0)
        return;
    file.AddProperty(Latin1UpToZero(chunk.first(zero)), Latin1UpToZero(chunk.sliced(zero + 1)));
}

} // namespace

void ReadPNGData(QByteArrayView data, TQORBFile &file)
{
    ByteCursor cursor(data);
    if (cursor.Bytes(kSignature.size()) != kSignature)
        return;
    for (;;) {
        // The length counts the data alone, not the type or the checksum: a chunk with length 10
        // takes 4 + 4 + 10 + 4 = 22 bytes.
        const std::uint32_t length = cursor.U32BE();
        const QByteArrayView type = cursor.Bytes(4);
        if (!cursor.Ok())
            return;
        if (type == "tEXt" && length <= kMaxTextChunk) {
            const QByteArrayView chunk = cursor.Bytes(length);
            if (!cursor.Ok())
                return;
            AddTextChunk(chunk, file);
        } else {
            cursor.Skip(length);
        }
        cursor.Skip(4); // checksum
        if (!cursor.Ok() || type == "IEND")
            return;
    }
}

void ReadPNGInfo(const QString &fileName, TQORBFile &file, TScanningParams &)
{
    ReadImageFile(fileName, QLatin1StringView("<png>"), kReadPNGInfoTag, ReadPNGData, file);
}

} // namespace quorbis

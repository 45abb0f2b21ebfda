/*
 * Walks the segments of a JPEG file from its start marker and passes the EXIF and IPTC ones to
 * their readers, while a comment segment goes straight to the entry's comment. The walk ends at
 * the image data, at the end marker or when the bytes run out.
 */
#include "entry/QORBFile.h"
#include "scanning/ByteCursor.h"
#include "scanning/images/ExifDirectory.h"
#include "scanning/images/IPTCBlock.h"
#include "scanning/images/ImageInfo.h"
#include "scanning/images/ImageText.h"

#include <QRegularExpression>

namespace quorbis {

namespace {

constexpr char kReadJPGInfoTag[] = "{7E399989-02A7-465B-BCB1-DF5751421A3D}";

constexpr std::uint16_t kStartOfImage = 0xFFD8;
constexpr std::uint16_t kApp1 = 0xFFE1;
constexpr std::uint16_t kApp13 = 0xFFED;
constexpr std::uint16_t kComment = 0xFFFE;
constexpr std::uint16_t kEndOfImage = 0xFFD9;
constexpr std::uint16_t kStartOfScan = 0xFFDA;

// APP1: "Exif", two padding bytes, then a TIFF-structured block filling the segment.
void ReadExifSegment(ByteCursor &cursor, std::uint16_t length, TQORBFile &file)
{
    // APP1 segments may hold other data, which is left alone.
    if (cursor.Bytes(4) != "Exif")
        return;
    cursor.Skip(2);
    // The segment length counts its own two bytes, the four of "Exif" and the two of padding: a
    // length of 100 leaves a block of 92.
    const QByteArrayView block = cursor.Bytes(length - 8);
    std::uint32_t offset = 0;
    bool littleEndian = false;
    if (cursor.Ok() && ReadTIFFHeader(block, offset, littleEndian))
        ReadEXIFDirectory(block, offset, file, littleEndian);
}

// The comment up to its first zero byte, every line break made CR LF.
QString CommentText(QByteArrayView bytes)
{
    // CR LF stands first in the pattern so that the pair counts as one break, not two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    return TextUpToZero(bytes).replace(lineBreak, QStringLiteral("\r\n"));
}

} // namespace

void ReadJPGData(QByteArrayView data, TQORBFile &file)
{
    ByteCursor cursor(data);
    if (cursor.U16BE() != kStartOfImage)
        return;
    for (;;) {
        const qsizetype start = cursor.Pos();
        const std::uint16_t marker = cursor.U16BE();
        const std::uint16_t length = cursor.U16BE();
        if (!cursor.Ok())
            return;
        if (marker == kApp1) {
            ReadExifSegment(cursor, length, file);
        } else if (marker == kApp13) {
            ReadIPTCBlock(cursor, length - 2, file);
        } else if (marker == kComment) {
            const QByteArrayView comment = cursor.Bytes(length - 2);
            if (!cursor.Ok())
                return;
            // A later comment segment replaces an earlier one.
            file.Comment = CommentText(comment);
        }
        // The target is counted from the marker, however far a reader got. The length leaves out
        // the marker's two bytes: a marker at 2 with length 16 puts the next at 20.
        if (!cursor.Seek(start + 2 + length) || marker == kEndOfImage || marker == kStartOfScan)
            return;
    }
}

void ReadJPGInfo(const QString &fileName, TQORBFile &file, TScanningParams &)
{
    ReadImageFile(fileName, QLatin1StringView("<jpg><jpeg>"), kReadJPGInfoTag, ReadJPGData, file);
}

} // namespace quorbis

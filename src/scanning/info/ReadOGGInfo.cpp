/*
 * Turns the comments of an Ogg file into properties. A pattern finds the comment header near the
 * start of the file; from its end the reader works through the stream in order: vendor text,
 * comment count, then length-prefixed "NAME=value" entries. A failed read stops the work but keeps
 * what was already added.
 */
#include "scanning/info/FileInfoReaders.h"

#include "scanning/SourceFile.h"
#include "scanning/info/BytePattern.h"
#include "scanning/info/FileInfoPatterns.h"
#include "scanning/info/InfoText.h"

namespace quorbis {

namespace {

// Limits both the search for the comment header and the length of a comment that is loaded.
constexpr qint64 kHeadSize = 16385;

bool ReadU32(SourceFile &source, std::uint32_t &value)
{
    unsigned char bytes[4];
    if (!source.ReadExact(reinterpret_cast<char *>(bytes), 4))
        return false;
    // Little-endian whatever the host. The top byte is widened to unsigned first, as shifting it
    // as an int could reach the sign bit.
    value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
    return true;
}

bool SkipBytes(SourceFile &source, std::uint32_t count)
{
    return source.Seek(source.File().pos() + count);
}

// "ARTIST" and "artist" both give "Artist".
QString CommentName(const QString &raw)
{
    return raw.left(1).toUpper() + raw.mid(1).toLower();
}

void AddComment(const QByteArray &comment, TQORBFile &file)
{
    // Split at the first sign, so "TITLE=a=b" gives Title with the value "a=b".
    const qsizetype equals = comment.indexOf('=');
    if (equals < 0)
        return;
    file.AddProperty(CommentName(QString::fromUtf8(comment.left(equals))), QString::fromUtf8(comment.mid(equals + 1)));
}

} // namespace

void ReadOGGInfo(const QString &fileName, TQORBFile &file, TScanningParams &)
{
    if (!PassesGate(fileName, "<ogg>"))
        return;
    SourceFile source(fileName);
    if (!source.IsOpen())
        return;
    const QByteArray head = source.ReadUpTo(kHeadSize);
    BytePattern::Match match;
    if (!OggCommentHeaderPattern().Find(head, 0, match))
        return;
    std::uint32_t vendorLength = 0;
    std::uint32_t count = 0;
    if (!source.Seek(match.end) || !ReadU32(source, vendorLength) || !SkipBytes(source, vendorLength) ||
        !ReadU32(source, count))
        return;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t length = 0;
        if (!ReadU32(source, length))
            return;
        if (length >= kHeadSize) {
            // An oversized comment is stepped over unread, so that the ones behind it are still
            // found.
            if (!SkipBytes(source, length))
                return;
            continue;
        }
        QByteArray comment(static_cast<qsizetype>(length), '\0');
        if (!source.ReadExact(comment.data(), length))
            return;
        AddComment(comment, file);
    }
}

} // namespace quorbis

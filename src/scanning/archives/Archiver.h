#pragma once
// One archive while it is read: its mapped bytes with the read position, the OEM
// name decoder, and the member writer. The cursor never reads beyond the mapped
// bytes: a read past the end gives zeroes (and is remembered as short), moves are
// clamped to the bytes, an absolute seek past the end fails without moving.

#include "scanning/archives/ArchiveFile.h"
#include "scanning/archives/ArchiveMemberWriter.h"
#include "scanning/archives/OemDecoder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

namespace quorbis {

struct TScanningParams;
class SourceFile;

// Little-endian fields of a header read as one block; offsets past its end read 0.
class HeaderFields {
public:
    explicit HeaderFields(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    std::uint8_t U8(qsizetype offset) const { return static_cast<std::uint8_t>(Field(offset, 1)); }
    std::uint16_t U16(qsizetype offset) const { return static_cast<std::uint16_t>(Field(offset, 2)); }
    std::uint32_t U32(qsizetype offset) const { return static_cast<std::uint32_t>(Field(offset, 4)); }
    std::uint64_t U64(qsizetype offset) const { return Field(offset, 8); }
    const QByteArray &Bytes() const { return m_bytes; }

private:
    std::uint64_t Field(qsizetype offset, int width) const;
    QByteArray m_bytes;
};

class TArchiver {
public:
    // source, when given, is the file whose map bytes are: a member read after the
    // file shrank under the map is not written.
    TArchiver(QByteArrayView bytes, ArchiveMemberWriter &writer, TScanningParams &params,
              const QString &fileName, const SourceFile *source = nullptr);

    qint64 Size() const { return m_data.size(); }
    qint64 Pos() const { return m_pos; }

    // count bytes from the position; zeroes when fewer remain (the position then
    // stops at the end and Short() turns true).
    QByteArray Read(qint64 count);
    HeaderFields ReadHeader(qint64 count) { return HeaderFields(Read(count)); }
    std::uint8_t U8() { return ReadHeader(1).U8(0); }
    std::uint16_t U16() { return ReadHeader(2).U16(0); }
    std::uint32_t U32() { return ReadHeader(4).U32(0); }
    // Bytes up to a zero byte (consumed) or the end.
    QByteArray ZString();
    // True once a read ran past the end since the last ClearShort().
    bool Short() const { return m_short; }
    void ClearShort() { m_short = false; }

    // Moves by delta, clamped to the bytes.
    void Skip(qint64 delta);
    // Moves to pos; false (not moving) when pos lies beyond the end.
    bool SeekTo(qint64 pos);
    // Searches forward from the position; true with the position just after the
    // first match, false at the end.
    bool Search(QByteArrayView signature);
    // Whether the bytes at pos are signature (no move).
    bool HasAt(qint64 pos, QByteArrayView signature) const;

    // A stored name or comment: UTF-8 when valid, else the OEM code page.
    QString Text(const QByteArray &bytes) const { return m_decoder.DecodeUtf8First(bytes); }

    // Writes the member and counts it; false when the scan was interrupted or the
    // file changed under the map, and the reader should stop.
    bool Add(const TArchiveFile &member);

private:
    QByteArrayView m_data;
    qint64 m_pos = 0;
    bool m_short = false;
    OemDecoder m_decoder;
    ArchiveMemberWriter &m_writer;
    TScanningParams &m_params;
    QString m_fileName;
    const SourceFile *m_source;
};

// A fixed-length text field up to its first zero byte.
QByteArray FixedText(const QByteArray &field);

} // namespace quorbis

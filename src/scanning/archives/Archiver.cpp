/*
 * Moves a bounds-checked cursor over an archive's bytes and passes the members found there to the
 * writer. Reads, skips and searches share m_pos, which stays between 0 and Size(), so the
 * remaining length is never negative. A read that runs out sets m_short, which stays set over
 * later good reads until it is cleared.
 */
#include "scanning/archives/Archiver.h"

#include "scanning/ScanningParams.h"
#include "scanning/SourceFile.h"

#include <algorithm>

namespace quorbis {

std::uint64_t HeaderFields::Field(qsizetype offset, int width) const
{
    if (offset < 0 || offset + width > m_bytes.size())
        return 0;
    std::uint64_t value = 0;
    // Starts at the highest offset, which holds the most significant byte: bytes 34 12 give 0x12,
    // then 0x1234.
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(m_bytes[offset + i]);
    return value;
}

TArchiver::TArchiver(QByteArrayView bytes, ArchiveMemberWriter &writer, TScanningParams &params,
                     const QString &fileName, const SourceFile *source)
    : m_data(bytes), m_decoder(OemDecoder::ConfiguredCodePage()), m_writer(writer), m_params(params),
      m_fileName(fileName), m_source(source)
{
}

QByteArray TArchiver::Read(qint64 count)
{
    if (count <= 0)
        return {};
    // A partial block is not returned: with 10 bytes and the position at 8, Read(4) gives four
    // zeroes and moves to 10.
    if (count > Size() - m_pos) {
        m_pos = Size();
        m_short = true;
        return QByteArray(count, '\0');
    }
    const QByteArray bytes = m_data.sliced(m_pos, count).toByteArray();
    m_pos += count;
    return bytes;
}

QByteArray TArchiver::ZString()
{
    const qsizetype end = m_data.indexOf('\0', m_pos);
    const qint64 stop = end < 0 ? Size() : end;
    const QByteArray text = m_data.sliced(m_pos, stop - m_pos).toByteArray();
    // Steps over the zero byte; without one, stop is already Size() and the minimum keeps the
    // position there.
    m_pos = std::min(stop + 1, Size());
    return text;
}

void TArchiver::Skip(qint64 delta)
{
    // Written to avoid overflow with hostile 64-bit sizes.
    if (delta >= Size() - m_pos)
        m_pos = Size();
    else if (delta <= -m_pos)
        m_pos = 0;
    else
        m_pos += delta;
}

bool TArchiver::SeekTo(qint64 pos)
{
    if (pos < 0 || pos > Size())
        return false;
    m_pos = pos;
    return true;
}

bool TArchiver::Search(QByteArrayView signature)
{
    const qsizetype found = m_data.indexOf(signature, m_pos);
    if (found < 0) {
        m_pos = Size();
        return false;
    }
    m_pos = found + signature.size();
    return true;
}

bool TArchiver::HasAt(qint64 pos, QByteArrayView signature) const
{
    // The length test comes first because sliced needs a range inside the bytes; a pos beyond the
    // end makes the remainder negative and fails it.
    return pos >= 0 && signature.size() <= Size() - pos && m_data.sliced(pos, signature.size()) == signature;
}

bool TArchiver::Add(const TArchiveFile &member)
{
    // Checked before writing, as the member's fields may have been read from a map that no longer
    // matches the file.
    if (m_source && !m_source->Intact())
        return false;
    m_writer.Write(member);
    m_params.CountName(m_fileName);
    return !m_params.Stopped();
}

QByteArray FixedText(const QByteArray &field)
{
    const qsizetype end = field.indexOf('\0');
    return end < 0 ? field : field.left(end);
}

} // namespace quorbis

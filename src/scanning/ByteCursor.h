#pragma once
// A bounds-checked reader over bytes, shared by the format readers. Every read
// either succeeds completely or sets the cursor's failed state and returns zeroes,
// so a reader can check once after a group of fields ("stop at the first
// inconsistency") instead of after every byte.

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <cstring>

namespace quorbis {

class ByteCursor {
public:
    ByteCursor() = default;
    explicit ByteCursor(QByteArrayView bytes) : m_data(bytes) {}

    bool Ok() const { return m_ok; }
    bool AtEnd() const { return m_pos >= m_data.size(); }
    qsizetype Pos() const { return m_pos; }
    qsizetype Size() const { return m_data.size(); }
    qsizetype Remaining() const { return m_ok ? m_data.size() - m_pos : 0; }
    QByteArrayView Data() const { return m_data; }
    void Fail() { m_ok = false; }

    // Moves to an absolute position; beyond the end fails.
    bool Seek(qsizetype pos)
    {
        if (!m_ok || pos < 0 || pos > m_data.size())
            return Failed();
        m_pos = pos;
        return true;
    }
    bool Skip(qsizetype count) { return count >= 0 && count <= Remaining() ? Seek(m_pos + count) : Failed(); }

    // Whether count more bytes can be read.
    bool Has(qsizetype count) const { return m_ok && count >= 0 && count <= m_data.size() - m_pos; }

    // count bytes as a view (empty on failure).
    QByteArrayView Bytes(qsizetype count)
    {
        if (!Has(count)) {
            Failed();
            return {};
        }
        const QByteArrayView view = m_data.sliced(m_pos, count);
        m_pos += count;
        return view;
    }
    bool Read(void *target, qsizetype count)
    {
        const QByteArrayView view = Bytes(count);
        if (!m_ok)
            return false;
        if (count > 0)
            std::memcpy(target, view.data(), static_cast<std::size_t>(count));
        return true;
    }

    std::uint8_t U8() { return static_cast<std::uint8_t>(Unsigned(1, true)); }
    std::uint16_t U16LE() { return static_cast<std::uint16_t>(Unsigned(2, true)); }
    std::uint32_t U32LE() { return static_cast<std::uint32_t>(Unsigned(4, true)); }
    std::uint64_t U64LE() { return Unsigned(8, true); }
    std::uint16_t U16BE() { return static_cast<std::uint16_t>(Unsigned(2, false)); }
    std::uint32_t U32BE() { return static_cast<std::uint32_t>(Unsigned(4, false)); }
    std::uint64_t U64BE() { return Unsigned(8, false); }
    std::uint16_t U16(bool littleEndian) { return static_cast<std::uint16_t>(Unsigned(2, littleEndian)); }
    std::uint32_t U32(bool littleEndian) { return static_cast<std::uint32_t>(Unsigned(4, littleEndian)); }

    // Bytes up to (not including) the next NUL, which is consumed; fails when none.
    QByteArray ZString()
    {
        if (!m_ok)
            return {};
        const qsizetype end = m_data.indexOf('\0', m_pos);
        if (end < 0) {
            Failed();
            return {};
        }
        const QByteArray text = m_data.sliced(m_pos, end - m_pos).toByteArray();
        m_pos = end + 1;
        return text;
    }

    // A view of count bytes from pos without moving; empty when out of range.
    QByteArrayView PeekAt(qsizetype pos, qsizetype count) const
    {
        if (pos < 0 || count < 0 || pos > m_data.size() || count > m_data.size() - pos)
            return {};
        return m_data.sliced(pos, count);
    }

private:
    bool Failed()
    {
        m_ok = false;
        return false;
    }
    std::uint64_t Unsigned(int width, bool littleEndian)
    {
        const QByteArrayView view = Bytes(width);
        if (!m_ok)
            return 0;
        std::uint64_t value = 0;
        for (int i = 0; i < width; ++i) {
            const auto byte = static_cast<std::uint8_t>(view[littleEndian ? width - 1 - i : i]);
            value = (value << 8) | byte;
        }
        return value;
    }

    QByteArrayView m_data;
    qsizetype m_pos = 0;
    bool m_ok = true;
};

} // namespace quorbis

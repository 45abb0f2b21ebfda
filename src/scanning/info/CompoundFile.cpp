/*
 * Opens a compound file held in memory and copies out streams stored directly under its root. The
 * constructor checks the signature, then ReadHeader builds the sector table m_fat, then
 * ReadDirectory loads the entries, the mini stream and the mini FAT; that order matters because
 * the directory is reached through m_fat. RootStream then finds an entry by name and has
 * ChainBytes gather its sectors, from the file itself or from the mini stream depending on the
 * entry's size. RootStream reads the first entry unchecked, so it must be called on a valid
 * object.
 */
#include "scanning/info/CompoundFile.h"

#include "scanning/ByteCursor.h"

#include <QSet>

namespace quorbis {

namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::uint32_t kLastRegular = 0xFFFFFFFA;
const QByteArrayView kSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

} // namespace

bool CompoundFile::HasSignature(QByteArrayView bytes)
{
    return bytes.startsWith(kSignature);
}

CompoundFile::CompoundFile(QByteArrayView bytes) : m_bytes(bytes)
{
    m_valid = HasSignature(bytes) && ReadHeader() && ReadDirectory();
}

QByteArrayView CompoundFile::Sector(std::uint32_t index) const
{
    // Sector n starts after the header, which takes one sector.
    const qint64 offset = (static_cast<qint64>(index) + 1) * m_sectorSize;
    // With 512-byte sectors, sector 0 lies at offset 512 and sector 3 at 2048; callers take an
    // empty view as an unreadable sector.
    return ByteCursor(m_bytes).PeekAt(offset, m_sectorSize);
}

bool CompoundFile::ReadHeader()
{
    ByteCursor cursor(m_bytes);
    (void)cursor.Skip(30);
    const int sectorShift = cursor.U16LE();
    const int miniShift = cursor.U16LE();
    (void)cursor.Skip(10);
    m_fatCount = cursor.U32LE();
    m_firstDirectory = cursor.U32LE();
    (void)cursor.Skip(4);
    m_miniCutoff = cursor.U32LE();
    m_firstMiniFat = cursor.U32LE();
    (void)cursor.U32LE(); // mini FAT sector count: the chain tells
    m_firstDifat = cursor.U32LE();
    m_difatCount = cursor.U32LE();
    // Other shifts are refused before sizes are computed from them: 9 gives 512-byte sectors, 12
    // gives 4096, and 6 gives 64-byte mini sectors.
    if (!cursor.Ok() || (sectorShift != 9 && sectorShift != 12) || miniShift != 6)
        return false;
    m_sectorSize = qsizetype(1) << sectorShift;
    m_miniSectorSize = qsizetype(1) << miniShift;

    // The FAT's own sectors: 109 listed in the header, more in the DIFAT chain.
    QList<std::uint32_t> fatSectors;
    // 76 header bytes are read by now, so 109 numbers of 4 bytes end exactly at offset 512.
    for (int i = 0; i < 109 && cursor.Ok(); ++i)
        fatSectors << cursor.U32LE();
    // A DIFAT chain that loops or claims more sectors than the file has ends early.
    const qsizetype maxSectors = m_bytes.size() / m_sectorSize + 1;
    QSet<std::uint32_t> seen;
    std::uint32_t difat = m_firstDifat;
    for (std::uint32_t step = 0; step < m_difatCount && difat <= kLastRegular && !seen.contains(difat); ++step) {
        seen.insert(difat);
        ByteCursor sector(Sector(difat));
        if (sector.Size() == 0 || fatSectors.size() > maxSectors)
            return false;
        // The last number of a DIFAT sector links to the next one, so a 512-byte sector lists 127
        // FAT sectors.
        const qsizetype perSector = m_sectorSize / 4 - 1;
        for (qsizetype i = 0; i < perSector; ++i)
            fatSectors << sector.U32LE();
        difat = sector.U32LE();
    }
    for (std::uint32_t i = 0; i < m_fatCount && i < static_cast<std::uint32_t>(fatSectors.size()); ++i) {
        ByteCursor sector(Sector(fatSectors.at(i)));
        if (sector.Size() == 0)
            return false;
        while (sector.Has(4) && m_fat.size() < maxSectors)
            m_fat << sector.U32LE();
    }
    return !m_fat.isEmpty();
}

// table links each sector to the next, area holds the data, and areaOffset is where its sector 0
// starts: one sector in for the file, 0 for the mini stream. The result is all or nothing: a bad
// link, a repeated sector, an unreadable piece or an early end gives nullopt. For size 1000 and
// 512-byte sectors, two sectors give 1024 bytes, cut to 1000.
std::optional<QByteArray> CompoundFile::ChainBytes(const QList<std::uint32_t> &table, std::uint32_t start,
                                                   QByteArrayView area, qsizetype sectorSize, qsizetype areaOffset,
                                                   quint64 size) const
{
    QByteArray bytes;
    QSet<std::uint32_t> seen;
    for (std::uint32_t sector = start; sector != kEndOfChain && static_cast<quint64>(bytes.size()) < size;) {
        if (sector > kLastRegular || sector >= static_cast<std::uint32_t>(table.size()) || seen.contains(sector))
            return std::nullopt;
        seen.insert(sector);
        const QByteArrayView piece =
            ByteCursor(area).PeekAt(areaOffset + static_cast<qint64>(sector) * sectorSize, sectorSize);
        if (piece.isEmpty())
            return std::nullopt;
        bytes += piece;
        sector = table.at(sector);
    }
    if (static_cast<quint64>(bytes.size()) < size)
        return std::nullopt;
    bytes.truncate(static_cast<qsizetype>(size));
    return bytes;
}

// Unlike in ChainBytes, a bad or repeated link ends the list without an error, as the callers have
// no length to check against.
QList<std::uint32_t> CompoundFile::FatChain(std::uint32_t start) const
{
    QList<std::uint32_t> chain;
    QSet<std::uint32_t> seen;
    for (std::uint32_t sector = start; sector <= kLastRegular && sector < static_cast<std::uint32_t>(m_fat.size()) &&
                                       !seen.contains(sector);
         sector = m_fat.at(sector)) {
        seen.insert(sector);
        chain << sector;
    }
    return chain;
}

bool CompoundFile::ReadDirectory()
{
    // The directory's length is not stored: its chain is read to the end.
    QByteArray stream;
    for (const std::uint32_t sector : FatChain(m_firstDirectory)) {
        const QByteArrayView piece = Sector(sector);
        if (piece.isEmpty())
            return false;
        stream += piece;
    }
    ByteCursor cursor(stream);
    while (cursor.Has(128)) {
        ByteCursor item(cursor.Bytes(128));
        Entry entry;
        const QByteArrayView name = item.Bytes(64);
        const int nameBytes = std::min<int>(item.U16LE(), 64);
        // nameBytes counts the closing zero character, which the loop leaves out: 6 bytes give i =
        // 0 and 2, so two characters.
        for (int i = 0; i + 1 < nameBytes - 1; i += 2) {
            const auto c = static_cast<char16_t>(static_cast<unsigned char>(name[i]) | static_cast<unsigned char>(name[i + 1]) << 8);
            entry.name += QChar(c);
        }
        entry.type = item.U8();
        (void)item.U8(); // colour
        entry.left = item.U32LE();
        entry.right = item.U32LE();
        entry.child = item.U32LE();
        (void)item.Skip(16 + 4 + 16);
        entry.start = item.U32LE();
        entry.size = item.U32LE();
        m_entries << entry;
    }
    if (m_entries.isEmpty() || m_entries.first().type != 5)
        return false;
    // The mini stream lives in the root entry's chain; the mini FAT in its own chain.
    const Entry &root = m_entries.first();
    // A mini stream that cannot be read leaves m_miniStream empty and the file valid, since
    // streams of m_miniCutoff bytes or more do not need it.
    if (root.start <= kLastRegular && root.size > 0)
        m_miniStream = ChainBytes(m_fat, root.start, m_bytes, m_sectorSize, m_sectorSize, root.size).value_or(QByteArray());
    for (const std::uint32_t sector : FatChain(m_firstMiniFat)) {
        ByteCursor piece(Sector(sector));
        while (piece.Has(4))
            m_miniFat << piece.U32LE();
    }
    return true;
}

std::optional<QByteArray> CompoundFile::RootStream(const QString &name) const
{
    // The root's children form a tree through left and right siblings.
    QList<std::uint32_t> pending{m_entries.first().child};
    QSet<std::uint32_t> seen;
    while (!pending.isEmpty()) {
        const std::uint32_t index = pending.takeLast();
        if (index == kNoStream || index >= static_cast<std::uint32_t>(m_entries.size()) || seen.contains(index))
            continue;
        seen.insert(index);
        const Entry &entry = m_entries.at(index);
        if (entry.type == 2 && entry.name.compare(name, Qt::CaseInsensitive) == 0) {
            // Size alone decides where a stream lives: with a cutoff of 4096, one of 4095 bytes is
            // in mini sectors, one of 4096 in ordinary ones.
            if (entry.size < m_miniCutoff)
                return ChainBytes(m_miniFat, entry.start, m_miniStream, m_miniSectorSize, 0, entry.size);
            return ChainBytes(m_fat, entry.start, m_bytes, m_sectorSize, m_sectorSize, entry.size);
        }
        // Siblings are followed but not entry.child, so streams inside nested storages are not
        // found.
        pending << entry.left << entry.right;
    }
    return std::nullopt;
}

} // namespace quorbis

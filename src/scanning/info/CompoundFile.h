#pragma once
// A read-only reader of the compound file format (structured storage): the header,
// the sector allocation tables, the directory and the streams of the root storage.
// Every chain is followed with a step limit, so a damaged file cannot loop.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

namespace quorbis {

class CompoundFile {
public:
    // True when bytes start with the compound file signature.
    static bool HasSignature(QByteArrayView bytes);

    // Reads the tables of the file held in bytes (which must outlive this object);
    // IsValid() tells whether they could be read.
    explicit CompoundFile(QByteArrayView bytes);
    bool IsValid() const { return m_valid; }

    // The bytes of the stream named name directly in the root storage, or nothing.
    std::optional<QByteArray> RootStream(const QString &name) const;

private:
    struct Entry {
        QString name;
        int type = 0;
        std::uint32_t left = 0, right = 0, child = 0, start = 0;
        quint64 size = 0;
    };
    bool ReadHeader();
    bool ReadDirectory();
    std::optional<QByteArray> ChainBytes(const QList<std::uint32_t> &table, std::uint32_t start, QByteArrayView area,
                                         qsizetype sectorSize, qsizetype areaOffset, quint64 size) const;
    QByteArrayView Sector(std::uint32_t index) const;
    // The sectors of a chain in the FAT, up to its end or its first bad link.
    QList<std::uint32_t> FatChain(std::uint32_t start) const;

    QByteArrayView m_bytes;
    bool m_valid = false;
    qsizetype m_sectorSize = 512;
    qsizetype m_miniSectorSize = 64;
    std::uint32_t m_miniCutoff = 4096;
    std::uint32_t m_firstDirectory = 0, m_firstMiniFat = 0, m_firstDifat = 0;
    std::uint32_t m_fatCount = 0, m_difatCount = 0;
    QList<std::uint32_t> m_fat;
    QList<std::uint32_t> m_miniFat;
    QList<Entry> m_entries;
    QByteArray m_miniStream;
};

} // namespace quorbis

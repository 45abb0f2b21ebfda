/*
 * Locates the version resource inside a PE image and looks up values in its tree of nested blocks.
 * Find goes from the DOS header to the section table, translates the resource address to a file
 * offset and descends the resource directory to the data. On that data, Descend follows a path one
 * key at a time, with ParseBlock decoding and bounding the blocks; Binary and Text then take the
 * value of the block reached. The views point into the caller's bytes, which must outlive them.
 */
#include "scanning/info/VersionResource.h"

#include "scanning/ByteCursor.h"

namespace quorbis {

namespace {

constexpr std::uint32_t kVersionType = 16;

// Rounds up to a multiple of four: 38 becomes 40, and 40 stays.
qsizetype Align4(qsizetype offset)
{
    return (offset + 3) & ~qsizetype(3);
}

struct PeSection {
    std::uint32_t address, virtualSize, rawSize, rawOffset;
};

// The file offset of a relative virtual address, or -1 outside every section.
qsizetype RvaToOffset(const QList<PeSection> &sections, std::uint32_t rva)
{
    for (const PeSection &s : sections) {
        // Either size may be the larger one, so the wider span decides. Example: with address
        // 0x4000 and rawOffset 0x1200, the address 0x4010 maps to 0x1210.
        const std::uint32_t span = std::max(s.virtualSize, s.rawSize);
        if (rva >= s.address && rva - s.address < span)
            return static_cast<qsizetype>(rva - s.address) + s.rawOffset;
    }
    return -1;
}

// The OffsetToData of the entry with the given id (or the first entry when id is 0)
// of the resource directory at offset; 0 when none.
std::uint32_t DirectoryEntry(QByteArrayView image, qsizetype offset, std::uint32_t id)
{
    ByteCursor cursor(image);
    if (!cursor.Seek(offset) || !cursor.Skip(12))
        return 0;
    // Entries with names come before those with numeric IDs, so a search by ID ignores the first
    // ones, whose name field is no ID.
    const int named = cursor.U16LE();
    const int count = named + cursor.U16LE();
    for (int i = 0; i < count && cursor.Ok(); ++i) {
        const std::uint32_t name = cursor.U32LE();
        const std::uint32_t data = cursor.U32LE();
        if (cursor.Ok() && (id == 0 || (i >= named && name == id)))
            return data;
    }
    return 0;
}

} // namespace

QByteArrayView VersionResource::Find(QByteArrayView image)
{
    ByteCursor cursor(image);
    // The four bytes at 0x3C hold the offset of the PE header.
    if (cursor.Bytes(2) != QByteArrayView("MZ") || !cursor.Seek(0x3C))
        return {};
    const std::uint32_t peOffset = cursor.U32LE();
    // The length is given because the signature contains zero bytes, which would otherwise end the
    // literal early.
    if (!cursor.Seek(peOffset) || cursor.Bytes(4) != QByteArrayView("PE\0\0", 4) || !cursor.Skip(2))
        return {};
    const int sectionCount = cursor.U16LE();
    (void)cursor.Skip(12);
    const int optionalSize = cursor.U16LE();
    (void)cursor.Skip(2);
    const qsizetype optional = cursor.Pos();
    const std::uint16_t magic = cursor.U16LE();
    // The 64-bit format (0x20B) has a longer optional header, so its directory count lies 16 bytes
    // further on. Skipping 16 bytes after the count passes two directories of 8 bytes each and
    // lands on the third, the resources; hence the demand for at least 3.
    const qsizetype countAt = magic == 0x20B ? 108 : 92;
    if (!cursor.Ok() || (magic != 0x10B && magic != 0x20B) || !cursor.Seek(optional + countAt) ||
        cursor.U32LE() < 3 || !cursor.Skip(16))
        return {};
    const std::uint32_t resourceRva = cursor.U32LE();
    // The section table starts after the optional header by its stored size, not by the size its
    // format suggests.
    if (!cursor.Ok() || resourceRva == 0 || !cursor.Seek(optional + optionalSize))
        return {};
    QList<PeSection> sections;
    for (int i = 0; i < sectionCount && cursor.Ok(); ++i) {
        (void)cursor.Skip(8);
        PeSection s{};
        s.virtualSize = cursor.U32LE();
        s.address = cursor.U32LE();
        s.rawSize = cursor.U32LE();
        s.rawOffset = cursor.U32LE();
        (void)cursor.Skip(16);
        if (cursor.Ok())
            sections << s;
    }
    const qsizetype base = RvaToOffset(sections, resourceRva);
    if (base < 0)
        return {};
    // Type 16, then the first name and the first language below it.
    std::uint32_t entry = DirectoryEntry(image, base, kVersionType);
    // A set high bit marks a subdirectory, and the other bits are its offset from the start of the
    // resource section. After these two levels the entry has to be a plain data offset.
    for (int level = 0; level < 2 && (entry & 0x80000000u); ++level)
        entry = DirectoryEntry(image, base + (entry & 0x7FFFFFFFu), 0);
    if (entry == 0 || (entry & 0x80000000u))
        return {};
    ByteCursor data(image);
    if (!data.Seek(base + entry))
        return {};
    const std::uint32_t dataRva = data.U32LE();
    const std::uint32_t dataSize = data.U32LE();
    const qsizetype at = RvaToOffset(sections, dataRva);
    if (!data.Ok() || at < 0)
        return {};
    // A stored size that runs past the end of the image is cut to the bytes that are left.
    return ByteCursor(image).PeekAt(at, std::min<qsizetype>(dataSize, image.size() - at));
}

// Offsets count from the start of the whole resource, because the alignment does too. The limit is
// the end of the enclosing block, so that a child cannot reach beyond its parent.
std::optional<VersionResource::Block> VersionResource::ParseBlock(qsizetype offset, qsizetype limit) const
{
    ByteCursor cursor(m_data.first(limit));
    if (!cursor.Seek(offset))
        return std::nullopt;
    Block block;
    block.begin = offset;
    const qsizetype length = cursor.U16LE();
    block.valueLength = cursor.U16LE();
    block.text = cursor.U16LE() == 1;
    // Six bytes are the three header fields. Refusing shorter lengths also rejects zero filling
    // and makes sure that a caller stepping from block to block moves forward.
    if (!cursor.Ok() || length < 6 || length > limit - offset)
        return std::nullopt;
    block.end = offset + length;
    // The cursor is narrowed to this block, so a key without its closing zero fails instead of
    // running into the next block.
    cursor = ByteCursor(m_data.first(block.end));
    (void)cursor.Seek(offset + 6);
    while (cursor.Ok()) {
        const char16_t c = cursor.U16LE();
        if (!cursor.Ok() || c == 0)
            break;
        block.key += QChar(c);
    }
    if (!cursor.Ok())
        return std::nullopt;
    // Example: the root key "VS_VERSION_INFO" ends at 6 + 32 = 38, so its value starts at 40; a
    // value of 52 bytes puts the children at 92. Both positions are capped at the block's end.
    block.valueBegin = std::min(Align4(cursor.Pos()), block.end);
    const qsizetype valueBytes = block.text ? block.valueLength * 2 : block.valueLength;
    block.childrenBegin = std::min(Align4(block.valueBegin + valueBytes), block.end);
    return block;
}

std::optional<VersionResource::Block> VersionResource::Descend(const QString &path) const
{
    std::optional<Block> block = ParseBlock(0, m_data.size());
    // Empty parts are dropped, so "\" yields the root block itself. The root's own key is not
    // compared.
    const QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (!block)
            return std::nullopt;
        const Block parent = *block;
        block.reset();
        for (qsizetype at = parent.childrenBegin; at + 6 <= parent.end;) {
            const std::optional<Block> child = ParseBlock(at, parent.end);
            // Without a valid length there is no way to find the next sibling, so the search of
            // this level ends.
            if (!child)
                break;
            if (child->key.compare(part, Qt::CaseInsensitive) == 0) {
                block = child;
                break;
            }
            at = Align4(child->end);
        }
    }
    return block;
}

std::optional<QByteArrayView> VersionResource::Binary(const QString &path) const
{
    const std::optional<Block> block = Descend(path);
    // The stored length comes from the file and is checked against the block before the slice is
    // taken.
    if (!block || block->valueLength == 0 || block->valueLength > block->end - block->valueBegin)
        return std::nullopt;
    return m_data.sliced(block->valueBegin, block->valueLength);
}

std::optional<QString> VersionResource::Text(const QString &path) const
{
    const std::optional<Block> block = Descend(path);
    // A stored length of 0 means no value; a value that starts with its zero character gives an
    // empty text instead.
    if (!block || block->valueLength == 0)
        return std::nullopt;
    // Tools disagree whether the stored length counts characters or bytes; the text
    // runs to its zero character inside the block either way.
    ByteCursor cursor(m_data.sliced(block->valueBegin, block->end - block->valueBegin));
    QString text;
    while (cursor.Has(2)) {
        const char16_t c = cursor.U16LE();
        if (c == 0)
            break;
        text += QChar(c);
    }
    return text;
}

} // namespace quorbis

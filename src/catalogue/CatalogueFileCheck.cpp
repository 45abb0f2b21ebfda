#include "catalogue/CatalogueFileCheck.h"

#include "shell/ErrorReport.h"

#include <QFile>
#include <cstdint>
#include <cstring>

namespace quorbis {

namespace {

// The engine's page layout (all numbers in the machine's byte order): every page
// starts with a 16-byte header whose first byte is the page type. Page 0 is the
// database header (type 1) with the page size at byte 16 and the on-disk structure
// version at byte 18 (high bit: the engine's own flag). Page inventory pages
// (type 2) hold, from byte 28, one bit per page, set while the page is free; the
// first is page 1, the k-th (k >= 1) is page k * pagesPerInventory - 1, the last
// page of the range before it. Pointer pages (type 4) list a table's data pages: the
// next pointer page at byte 20, the count at byte 24, the table at byte 26, the
// page numbers from byte 32. Page 2 is the first inventory of change numbers (type
// 10), and the header names at byte 20 the first pointer page of table 0, the
// engine's own list of where its inventories lie.
constexpr int kHeaderPageType = 1;
constexpr int kInventoryPageType = 2;
constexpr int kChangeInventoryPageType = 10;
constexpr qint64 kChangeInventoryPage = 2;
constexpr qint64 kPagesTableOffset = 20;
constexpr qint64 kPointerTableOffset = 26;
constexpr qint64 kPageSizeOffset = 16;
constexpr qint64 kOdsOffset = 18;
constexpr qint64 kInventoryBitsOffset = 28;
constexpr std::uint16_t kOdsFlag = 0x8000;
constexpr int kPointerPageType = 4;
constexpr qint64 kPointerNextOffset = 20;
constexpr qint64 kPointerCountOffset = 24;
constexpr qint64 kPointerPagesOffset = 32;

std::uint16_t Read16(const QByteArray &page, qint64 offset)
{
    std::uint16_t value = 0;
    std::memcpy(&value, page.constData() + offset, sizeof value);
    return value;
}

std::uint32_t Read32(const QByteArray &page, qint64 offset)
{
    std::uint32_t value = 0;
    std::memcpy(&value, page.constData() + offset, sizeof value);
    return value;
}

bool KnownPageSize(std::uint16_t size)
{
    return size >= 1024 && size <= 32768 && (size & (size - 1)) == 0;
}

// The highest page marked in use in one inventory page's bits, -1 when none.
qint64 HighestInUse(const QByteArray &inventory, qint64 bitCount)
{
    for (qint64 bit = bitCount - 1; bit >= 0; --bit) {
        const auto byte = static_cast<unsigned char>(inventory.at(kInventoryBitsOffset + bit / 8));
        if ((byte & (1u << (bit % 8))) == 0)
            return bit;
    }
    return -1;
}

QByteArray ReadPage(QFile &file, qint64 number, qint64 pageSize)
{
    if (!file.seek(number * pageSize))
        return {};
    const QByteArray page = file.read(pageSize);
    return page.size() == pageSize ? page : QByteArray();
}

// True when a pointer page of the file names a page at or after present.
bool PointsPast(QFile &file, qint64 pageSize, qint64 present)
{
    const qint64 capacity = (pageSize - kPointerPagesOffset) / 4;
    for (qint64 number = 0; number < present; ++number) {
        const QByteArray page = ReadPage(file, number, pageSize);
        if (page.isEmpty() || page.at(0) != kPointerPageType)
            continue;
        if (Read32(page, kPointerNextOffset) >= present)
            return true;
        const qint64 count = qMin<qint64>(Read16(page, kPointerCountOffset), capacity);
        for (qint64 i = 0; i < count; ++i) {
            if (Read32(page, kPointerPagesOffset + 4 * i) >= present)
                return true;
        }
    }
    return false;
}

} // namespace

std::optional<FilePages> ReadFilePages(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray start = file.read(kOdsOffset + 2);
    if (start.size() < kOdsOffset + 2 || start.at(0) != kHeaderPageType)
        return std::nullopt;
    const std::uint16_t pageSize = Read16(start, kPageSizeOffset);
    const std::uint16_t ods = Read16(start, kOdsOffset);
    const int odsMajor = ods & ~kOdsFlag;
    if (!KnownPageSize(pageSize) || (ods & kOdsFlag) == 0 || odsMajor < 12 || odsMajor > 13)
        return std::nullopt;

    FilePages pages;
    pages.present = file.size() / pageSize;
    const qint64 perInventory = (pageSize - kInventoryBitsOffset) * 8;
    // The next inventory page is in use only when the range before it is full.
    for (qint64 k = 0;; ++k) {
        const qint64 number = k == 0 ? 1 : k * perInventory - 1;
        if (number >= pages.present) {
            pages.inUse = number + 1;
            pages.inventoryMissing = k > 0;
            break;
        }
        const QByteArray inventory = ReadPage(file, number, pageSize);
        if (inventory.isEmpty() || inventory.at(0) != kInventoryPageType) {
            pages.damagedInventory = number;
            pages.inUse = pages.present;
            return pages;
        }
        const qint64 highest = HighestInUse(inventory, perInventory);
        pages.inUse = k * perInventory + highest + 1;
        if (highest != perInventory - 1)
            break;
    }
    // Reading every page costs time, but only for a file that is not whole.
    pages.missingReferenced = pages.present < pages.inUse && PointsPast(file, pageSize, pages.present);
    return pages;
}

namespace {

// A fixed page of the engine that is no page of its kind, as a sentence; "" when
// all are right.
QString FixedPageDamage(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray header = file.read(kPagesTableOffset + 4);
    if (header.size() < kPagesTableOffset + 4)
        return {};
    const std::uint16_t pageSize = Read16(header, kPageSizeOffset);
    const QByteArray changes = ReadPage(file, kChangeInventoryPage, pageSize);
    if (changes.isEmpty() || changes.at(0) != kChangeInventoryPageType)
        return QStringLiteral("its inventory of change numbers (page %1) is damaged").arg(kChangeInventoryPage);
    const qint64 pagesTable = Read32(header, kPagesTableOffset);
    const QByteArray pointers = ReadPage(file, pagesTable, pageSize);
    if (pointers.isEmpty() || pointers.at(0) != kPointerPageType || Read16(pointers, kPointerTableOffset) != 0)
        return QStringLiteral("its list of inventories (page %1) is damaged").arg(pagesTable);
    return {};
}

} // namespace

QString FileStructureDamage(const QString &fileName)
{
    const std::optional<FilePages> pages = ReadFilePages(fileName);
    if (!pages)
        return {};
    if (pages->damagedInventory >= 0)
        return QStringLiteral("its page inventory (page %1) is damaged").arg(pages->damagedInventory);
    const QString fixed = FixedPageDamage(fileName);
    if (!fixed.isEmpty())
        return fixed;
    if (pages->missingReferenced || pages->inventoryMissing)
        return QStringLiteral("it was cut short and holds %1 of its %2 pages in use")
            .arg(pages->present)
            .arg(pages->inUse);
    return {};
}

bool CheckFileComplete(const QString &fileName, const char *tag)
{
    const QString damage = FileStructureDamage(fileName);
    if (damage.isEmpty())
        return true;
    ReportError(QStringLiteral("The catalogue file %1 is damaged: %2").arg(fileName, damage), tag);
    return false;
}

} // namespace quorbis

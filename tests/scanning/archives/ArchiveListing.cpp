/*
 * Runs the archive reader into an in-memory ArchiveTree and flattens that tree to rows a test can
 * compare, and builds small stored ZIPs byte by byte. Each listing call makes its own tree and
 * scanning parameters, so no listing sees the members or the file count of another. The reader
 * hangs top-level members below the archive's own ID, which is where the flattening starts.
 */
#include "ArchiveListing.h"

#include "scanning/SourceFile.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <unistd.h>

namespace quorbis {

namespace ArchiveTesting {

namespace {

// Adds each entry before descending into it, so a folder's row precedes its members. The recursion
// ends at entries without children.
void Flatten(const ArchiveTree &tree, std::int32_t parentId, const QString &prefix, Listing &listing)
{
    for (const TQORBFile *entry : tree.Children(parentId)) {
        const QString path = prefix.isEmpty() ? entry->Name : prefix + QLatin1Char('/') + entry->Name;
        const QDateTime modified = DateTimeToQDateTime(entry->Modified);
        listing.Entries.push_back({path, entry->Attributes, entry->FileSize,
                                   modified.isNull() ? QString()
                                                     : modified.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                   entry->Comment});
        Flatten(tree, entry->ID, path, listing);
    }
}

// The reader and Flatten must use the same ID, or the listing comes out empty.
constexpr std::int32_t kArchiveId = 1000;

Listing Listed(const ArchiveTree &tree, const TScanningParams &params)
{
    Listing listing;
    Flatten(tree, kArchiveId, QString(), listing);
    listing.FilesScanned = static_cast<int>(params.FilesScanned());
    return listing;
}

} // namespace

std::vector<ListedMember> Listing::Files() const
{
    std::vector<ListedMember> files;
    // 0x10 is the DOS directory bit. Folders made only from paths carry 0x90, which contains it,
    // so they are left out too.
    for (const ListedMember &entry : Entries)
        if ((entry.Attributes & 0x10) == 0)
            files.push_back(entry);
    return files;
}

const ListedMember *Listing::Find(const QString &path) const
{
    // The result points into Entries, so it lasts only as long as this listing. Of equal paths the
    // first wins.
    for (const ListedMember &entry : Entries)
        if (entry.Path == path)
            return &entry;
    return nullptr;
}

Listing ListArchiveFile(const QString &fileName, bool interrupted)
{
    ArchiveTree tree(kArchiveId + 1);
    TScanningParams params;
    params.ArchiveStore = &tree;
    if (interrupted)
        params.Control->RequestStop();
    FilePtr archive = TQORBFile::Acquire(kArchiveId);
    ReadArchiveInfo(fileName, *archive, params);
    return Listed(tree, params);
}

Listing ListArchiveCutAfterMapping(const QString &fileName, qint64 cutTo)
{
    ArchiveTree tree(kArchiveId + 1);
    TScanningParams params;
    SourceFile source(fileName);
    // The view keeps the length from before the cut, so the reader runs past the file's new end.
    // Truncating first would only map a shorter file.
    const QByteArrayView bytes = source.MapAll();
    EXPECT_FALSE(bytes.isEmpty());
    EXPECT_EQ(::truncate(QFile::encodeName(fileName).constData(), cutTo), 0);
    ListArchive(ArchiveKey(fileName), bytes, kArchiveId, tree, params, fileName, &source);
    return Listed(tree, params);
}

Listing ListArchiveBytes(const QString &name, const QByteArray &bytes)
{
    const QString fileName = TestSupport::NewFolder(QStringLiteral("bytes")) + QLatin1Char('/') + name;
    TestSupport::WriteFile(fileName, bytes);
    return ListArchiveFile(fileName);
}

QByteArray Le(std::uint64_t value, int width)
{
    QByteArray bytes;
    // Lowest byte first, and bits above width are dropped: Le(0x1234, 1) gives 0x34.
    for (int i = 0; i < width; ++i)
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    return bytes;
}

std::uint32_t Dos(int year, int month, int day, int hour, int minute, int second)
{
    // Seconds are stored in steps of two, so odd ones round down. 2021-03-04 05:06:08 gives
    // 0x526428C4.
    return static_cast<std::uint32_t>((year - 1980) << 25 | month << 21 | day << 16 | hour << 11 |
                                      minute << 5 | second / 2);
}

QByteArray ZipBytes(const std::vector<ZipMember> &members)
{
    QByteArray local;
    QByteArray central;
    for (const ZipMember &m : members) {
        // The run of fields that the local header and the central record share. Method 0 means
        // stored, so both sizes are equal.
        const QByteArray common = Le(m.Flags, 2) + Le(0, 2) + Le(m.DateTime, 4) + Le(0, 4) +
                                  Le(static_cast<std::uint64_t>(m.Data.size()), 4) +
                                  Le(static_cast<std::uint64_t>(m.Data.size()), 4) +
                                  Le(static_cast<std::uint64_t>(m.Name.size()), 2) + Le(0, 2);
        // Must come before local grows, because its size is this member's header offset. After a
        // first member named "a" with 3 bytes of data, the second starts at 30 + 1 + 3 = 34.
        central += QByteArray("PK\x01\x02", 4) + Le(20, 2) + Le(20, 2) + common + Le(0, 2) + Le(0, 2) +
                   Le(0, 2) + Le(m.External, 4) + Le(static_cast<std::uint64_t>(local.size()), 4) + m.Name;
        local += QByteArray("PK\x03\x04", 4) + Le(20, 2) + common + m.Name + m.Data;
    }
    return local + central + QByteArray("PK\x05\x06", 4) + Le(0, 4) + Le(members.size(), 2) +
           Le(members.size(), 2) + Le(static_cast<std::uint64_t>(central.size()), 4) +
           Le(static_cast<std::uint64_t>(local.size()), 4) + Le(0, 2);
}

} // namespace ArchiveTesting

} // namespace quorbis

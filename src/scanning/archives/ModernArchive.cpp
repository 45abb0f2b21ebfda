/*
 * Lists archive members through libarchive and stores them as entries below the archive's ID.
 * IsModernArchive decides by file name, looking into the file only for ".rar". Both listing
 * functions supply just the way to open their input; List creates the reader, opens it and passes
 * it to ListOpened, which turns one header after another into a member and writes it.
 */
#include "scanning/archives/ModernArchive.h"

#include "entry/QORBFile.h"
#include "scanning/ScanningParams.h"
#include "scanning/archives/ArchiveMemberWriter.h"
#include "shell/ErrorReport.h"

#include <QFile>
#include <archive.h>
#include <archive_entry.h>
#include <functional>
#include <limits>
#include <memory>

namespace quorbis {

namespace {

constexpr char kListModernTag[] = "{5B0E2C7A-3D41-4F8E-9A6B-2C17E0D94F53}";
constexpr std::size_t kBlockSize = 64 * 1024;

// Compressed tar files by their whole ending; the others by their extension.
constexpr const char *kEndings[] = {".tar.gz", ".tgz",  ".tar.bz2", ".tbz2", ".tar.xz", ".txz",
                                    ".tar.zst", ".tzst", ".7z",     ".iso",  ".cpio"};
constexpr char kRar5Signature[] = "Rar!\x1A\x07\x01\x00";

using ArchivePtr = std::unique_ptr<archive, decltype(&archive_read_free)>;

bool HasRar5Signature(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The literal spells out its last zero byte and the compiler adds another, so sizeof is 9 and
    // the signature 8 bytes; a shorter file yields fewer bytes and does not match.
    const QByteArrayView signature(kRar5Signature, sizeof kRar5Signature - 1);
    return file.read(signature.size()) == signature;
}

// Filters undo the outer compression and formats parse what is inside, so a .tar.gz passes through
// gzip and then tar. libarchive picks among the enabled ones by content, not by file name. The
// result is null when no reader could be allocated.
ArchivePtr NewReader()
{
    ArchivePtr reader(archive_read_new(), &archive_read_free);
    if (!reader)
        return reader;
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_filter_bzip2(reader.get());
    archive_read_support_filter_xz(reader.get());
    archive_read_support_filter_zstd(reader.get());
    archive_read_support_format_tar(reader.get());
    archive_read_support_format_7zip(reader.get());
    archive_read_support_format_rar5(reader.get());
    archive_read_support_format_iso9660(reader.get());
    archive_read_support_format_cpio(reader.get());
    return reader;
}

TArchiveFile MemberOf(archive_entry *entry)
{
    TArchiveFile member;
    const char *utf8 = archive_entry_pathname_utf8(entry);
    // The UTF-8 form is null when the stored name cannot be converted; its raw bytes are then
    // decoded as a local file name.
    member.Name = utf8 != nullptr ? QString::fromUtf8(utf8) : QFile::decodeName(archive_entry_pathname(entry));
    if (archive_entry_size_is_set(entry))
        member.Size = std::max<la_int64_t>(archive_entry_size(entry), 0);
    const la_int64_t seconds = archive_entry_mtime(entry);
    // The date is kept only if it fits an unsigned 32-bit count of seconds and is above zero:
    // 4294967295 passes, while 0, negative and larger values leave the member's default date.
    if (archive_entry_mtime_is_set(entry) && seconds > 0 && seconds <= std::numeric_limits<std::uint32_t>::max())
        member.Date = UnixTimeToDateTime(static_cast<std::uint32_t>(seconds));
    if (archive_entry_filetype(entry) == AE_IFDIR)
        member.Attributes = faDirectory;
    return member;
}

// Reads the headers of an opened archive (data is skipped, never held) and writes
// each member.
void ListOpened(archive *reader, std::int32_t archiveId, ArchiveEntryStore &store, TScanningParams &params,
                const QString &fileName)
{
    ArchiveMemberWriter writer(store, archiveId);
    archive_entry *entry = nullptr;
    // Unnamed entries are skipped but still use up the limit, so an archive full of them ends too.
    for (std::int64_t count = 0; count < kModernMemberLimit && !params.Stopped(); ++count) {
        if (archive_read_next_header(reader, &entry) != ARCHIVE_OK)
            return; // the end, or damage: the members before stay
        // Copied out at once, because libarchive reuses the entry for the next header.
        const TArchiveFile member = MemberOf(entry);
        if (member.Name.isEmpty())
            continue;
        writer.Write(member);
        params.CountName(fileName);
    }
}

void List(const std::function<int(archive *)> &open, std::int32_t archiveId, ArchiveEntryStore &store,
          TScanningParams &params, const QString &fileName)
{
    Guarded(kListModernTag, [&] {
        // Owned inside the guarded body, so the reader is freed on every way out of it, including
        // a failed open.
        const ArchivePtr reader = NewReader();
        if (reader && open(reader.get()) == ARCHIVE_OK)
            ListOpened(reader.get(), archiveId, store, params, fileName);
    });
}

} // namespace

bool IsModernArchive(const QString &fileName)
{
    const QString name = fileName.toLower();
    for (const char *ending : kEndings)
        if (name.endsWith(QLatin1String(ending)))
            return true;
    // The name is tested first, so other files are never opened here.
    return name.endsWith(QLatin1String(".rar")) && HasRar5Signature(fileName);
}

void ListModernArchive(const QString &fileName, std::int32_t archiveId, ArchiveEntryStore &store,
                       TScanningParams &params)
{
    const QByteArray path = QFile::encodeName(fileName);
    // Capturing path by reference is sound because List calls the opener before it returns.
    List([&path](archive *reader) { return archive_read_open_filename(reader, path.constData(), kBlockSize); },
         archiveId, store, params, fileName);
}

void ListModernArchiveBytes(QByteArrayView bytes, std::int32_t archiveId, ArchiveEntryStore &store,
                            TScanningParams &params, const QString &fileName)
{
    List(
        [bytes](archive *reader) {
            // libarchive reads from this buffer without copying it, so the bytes must stay valid
            // until List has returned and freed the reader.
            return archive_read_open_memory(reader, bytes.data(), static_cast<std::size_t>(bytes.size()));
        },
        archiveId, store, params, fileName);
}

} // namespace quorbis

#pragma once
// The archive formats read through libarchive, beside the format readers of our own:
// compressed tar files (.tar.gz, .tgz, .tar.bz2, .tar.xz, .tar.zst), 7z, RAR 5, ISO
// 9660 images and cpio. Each is read as a stream in bounded memory (never mapped
// whole), and its members become entries below the archive as the other formats'
// do, up to kModernMemberLimit of them.

#include <QByteArrayView>
#include <QString>
#include <cstdint>

namespace quorbis {

class ArchiveEntryStore;
struct TScanningParams;

// Members listed of one archive at most; the rest of a larger one is left out.
constexpr std::int64_t kModernMemberLimit = 1000000;

// Whether fileName is one of those formats: by its name, and for ".rar" by the
// RAR 5 signature at its start (older RAR archives keep their own reader).
bool IsModernArchive(const QString &fileName);

// Lists the archive fileName into store below archiveId; stops at the first damage,
// at the member limit or when the walk is stopped (what was written stays).
void ListModernArchive(const QString &fileName, std::int32_t archiveId, ArchiveEntryStore &store,
                       TScanningParams &params);
// The same from bytes in memory (the fuzz target); fileName is only shown.
void ListModernArchiveBytes(QByteArrayView bytes, std::int32_t archiveId, ArchiveEntryStore &store,
                            TScanningParams &params, const QString &fileName);

} // namespace quorbis

#pragma once
// The archive listing step of the extractor chain: every member of an archive
// becomes an entry of its own below the archive's entry.

#include <QByteArrayView>
#include <QString>
#include <cstdint>

namespace quorbis {

class ArchiveEntryStore;
class TQORBFile;
class SourceFile;
struct TScanningParams;

// The file's extension key, with the parts of multi-volume archives renamed:
// "<a01>" gives "<arj>", "<r00>" gives "<rar>".
QString ArchiveKey(const QString &fileName);
// Whether an archive reader handles the key.
bool IsArchiveKey(const QString &key);

// Lists the archive held in bytes with the reader of key, writing its members
// into store below entryId. fileName is only shown as the current path. When
// bytes are the map of source, the listing ends where the file was found cut.
void ListArchive(const QString &key, QByteArrayView bytes, std::int32_t entryId,
                 ArchiveEntryStore &store, TScanningParams &params, const QString &fileName,
                 const SourceFile *source = nullptr);

// The extractor: the members of the archive fileName go into store below file
// (the formats of ModernArchive.h through libarchive, the others by their readers).
void ReadArchiveInfo(const QString &fileName, TQORBFile &file, ArchiveEntryStore &store, TScanningParams &params);
// The same into params.ArchiveStore; nothing happens without one.
void ReadArchiveInfo(const QString &fileName, TQORBFile &file, TScanningParams &params);

} // namespace quorbis

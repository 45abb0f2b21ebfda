#pragma once
// How every extractor opens the file it reads: read-only, regular files only (a
// FIFO, device or socket would block a scan or has no bytes to read), and closed
// when the object goes. Failures are quiet: the extractor just stops. The size is
// taken once, when the file opens; the map and every caller use that one size,
// so a file that grows or shrinks meanwhile never sends a read past the map.

#include "scanning/FileMap.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>

namespace quorbis {

class SourceFile {
public:
    // Opens fileName when it is a regular file (symbolic links are followed to a
    // regular file only); IsOpen() tells whether it worked.
    explicit SourceFile(const QString &fileName);

    bool IsOpen() const { return m_file.isOpen(); }
    // The size when the file was opened; 0 when it is not open.
    qint64 Size() const { return m_size; }
    QFile &File() { return m_file; }

    // Reads exactly count bytes at the current position; false on a short read.
    bool ReadExact(char *target, qint64 count);
    // Up to count bytes from the current position (fewer at the end of the file).
    QByteArray ReadUpTo(qint64 count);
    bool Seek(qint64 pos) { return m_file.seek(pos); }

    // Maps the whole file (Size() bytes) read-only; empty when it cannot be
    // mapped (also for an empty file). The map lives as long as this object.
    QByteArrayView MapAll();
    // False once a read through the map met bytes the file no longer has (it
    // shrank while being read). Those bytes read as zeroes: what a reader made of
    // them must be dropped, as after a failed read.
    bool Intact() const { return !m_map || m_map->Intact(); }

private:
    QFile m_file;
    qint64 m_size = 0;
    std::unique_ptr<FileMap> m_map;
};

// True when path names a regular file (after following symbolic links).
bool IsRegularFile(const QString &fileName);

} // namespace quorbis

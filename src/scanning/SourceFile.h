#pragma once
// How every extractor opens the file it reads: read-only, regular files only (a
// FIFO, device or socket would block a scan or has no bytes to read), and closed
// when the object goes. Failures are quiet: the extractor just stops.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>

class TSourceFile {
public:
    // Opens fileName when it is a regular file (symbolic links are followed to a
    // regular file only); IsOpen() tells whether it worked.
    explicit TSourceFile(const QString &fileName);

    bool IsOpen() const { return m_file.isOpen(); }
    qint64 Size() const { return m_file.size(); }
    QFile &File() { return m_file; }

    // Reads exactly count bytes at the current position; false on a short read.
    bool ReadExact(char *target, qint64 count);
    // Up to count bytes from the current position (fewer at the end of the file).
    QByteArray ReadUpTo(qint64 count);
    bool Seek(qint64 pos) { return m_file.seek(pos); }

    // Maps the whole file read-only; empty when it cannot be mapped (also for an
    // empty file). The map lives as long as this object.
    QByteArrayView MapAll();

private:
    QFile m_file;
};

// True when path names a regular file (after following symbolic links).
bool IsRegularFile(const QString &fileName);

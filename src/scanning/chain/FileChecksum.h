#pragma once
// The checksum a scan stores for each regular file it reads, so that copies of a
// file can be told apart from files that merely share a name and size.

#include <QByteArray>
#include <QString>
#include <atomic>

namespace quorbis {

// The property that holds the lower-case hex SHA-256 of a file's bytes.
inline const QString kChecksumProperty = QStringLiteral("SHA-256");

// Reads fileName once from start to end in bounded blocks and returns its SHA-256
// in lower-case hex. Empty when it is not a regular file, a read fails, the walk is
// interrupted, or the file's size changed while it was read (the sum would belong to
// no state the file was ever in).
QByteArray FileChecksum(const QString &fileName, const std::atomic<bool> &interrupted);

} // namespace quorbis

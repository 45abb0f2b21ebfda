#pragma once
// The read-through check of a file on a removable or optical drive, run on a
// helper thread so that a read which never returns (a scratched disc) cannot hold
// the scan: the caller stops waiting when the open or one read has taken longer
// than slowMs, or as soon as abandoned is set. A helper given up on finishes by
// itself later and owns everything it uses; the caller carries on at once.

#include <QByteArray>
#include <QString>
#include <atomic>

namespace quorbis {

enum class ReadThroughResult {
    Complete, // every byte of the size found at opening was read
    Short,    // the open or a read failed, returned nothing, or the walk was stopped
    GivenUp   // the open or a read blocked beyond slowMs or until abandoned
};

// Opens fileName when it is a regular file (the open itself may block) and reads it
// to its end in blocks of 8192 bytes, stopping between blocks once interrupted is set.
// With sha256 given, the bytes read are hashed on the way: after Complete it holds
// the file's SHA-256 in lower-case hex, otherwise it is left empty.
ReadThroughResult ReadThrough(const QString &fileName, const std::atomic<bool> &interrupted,
                              const std::atomic<bool> &abandoned, int slowMs, QByteArray *sha256 = nullptr);

} // namespace quorbis

#pragma once
// A read-only map of a whole file that survives the file shrinking while it is
// read. Touching a mapped page that lies beyond the file's new end raises SIGBUS;
// a process-wide handler replaces that page and the rest of the map with zeroes
// and marks the map as cut, so the reader sees zeroes instead of ending the
// process, and its owner can throw away what was read from them. A fault outside
// every such map goes on to the handler that was there before (or the default
// action).

#include <QByteArrayView>
#include <QtGlobal>
#include <cstddef>

namespace quorbis {

class FileMap {
public:
    // Maps size bytes of the open descriptor fd (which the map does not own).
    // Bytes() is empty when that fails: size 0, a failed mmap, or too many maps
    // open at once.
    FileMap(int fd, qint64 size);
    ~FileMap();
    FileMap(const FileMap &) = delete;
    FileMap &operator=(const FileMap &) = delete;

    QByteArrayView Bytes() const;
    // False once a read touched bytes the file no longer had; from there on the
    // map reads as zeroes.
    bool Intact() const;

private:
    void *m_address = nullptr;
    std::size_t m_size = 0;
    int m_slot = -1; // in the handler's table; -1 when not mapped
};

} // namespace quorbis

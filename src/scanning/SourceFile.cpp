/*
 * Opens a regular file once, fixes its size at that moment, and serves its bytes either by reads
 * from the current position or through one map made on first request.
 */
#include "scanning/SourceFile.h"

#include <sys/stat.h>

namespace quorbis {

bool IsRegularFile(const QString &fileName)
{
    struct stat info {};
    return ::stat(QFile::encodeName(fileName).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

SourceFile::SourceFile(const QString &fileName) : m_file(fileName)
{
    // Checked before opening: opening a FIFO for reading would wait for a writer.
    if (IsRegularFile(fileName) && m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        m_size = m_file.size();
}

// QFile::read may return fewer bytes than asked, so the loop goes on until count is reached. On
// false, target may already be partly filled and the position moved.
bool SourceFile::ReadExact(char *target, qint64 count)
{
    qint64 done = 0;
    while (done < count) {
        const qint64 got = m_file.read(target + done, count - done);
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

QByteArray SourceFile::ReadUpTo(qint64 count)
{
    if (!IsOpen() || count <= 0)
        return {};
    return m_file.read(count);
}

QByteArrayView SourceFile::MapAll()
{
    if (!IsOpen())
        return {};
    // A map that failed is kept too, so later calls return the same empty view without a second
    // attempt.
    if (!m_map)
        m_map = std::make_unique<FileMap>(m_file.handle(), m_size);
    return m_map->Bytes();
}

} // namespace quorbis

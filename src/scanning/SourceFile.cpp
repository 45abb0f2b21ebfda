#include "scanning/SourceFile.h"

#include <sys/stat.h>

bool IsRegularFile(const QString &fileName)
{
    struct stat info {};
    return ::stat(QFile::encodeName(fileName).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

TSourceFile::TSourceFile(const QString &fileName) : m_file(fileName)
{
    // Checked before opening: opening a FIFO for reading would wait for a writer.
    if (IsRegularFile(fileName))
        (void)m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool TSourceFile::ReadExact(char *target, qint64 count)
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

QByteArray TSourceFile::ReadUpTo(qint64 count)
{
    if (!IsOpen() || count <= 0)
        return {};
    return m_file.read(count);
}

QByteArrayView TSourceFile::MapAll()
{
    if (!IsOpen() || m_file.size() <= 0)
        return {};
    const uchar *map = m_file.map(0, m_file.size());
    if (!map)
        return {};
    return QByteArrayView(reinterpret_cast<const char *>(map), m_file.size());
}

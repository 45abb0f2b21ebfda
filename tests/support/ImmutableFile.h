#pragma once
// A file that nobody may write while the object lives, root included: the
// file system's immutable flag, as chattr +i sets it. Mode bits would not stop the
// tests, which run as root. Needs CAP_LINUX_IMMUTABLE and a file system with the
// flag (ext4, xfs, btrfs); Available() tells, and its reason why not.

#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace quorbis {

class ImmutableFile {
public:
    explicit ImmutableFile(const QString &path) : m_path(path)
    {
        if (SetFlag(true))
            m_set = true;
    }
    ~ImmutableFile() { Release(); }
    ImmutableFile(const ImmutableFile &) = delete;
    ImmutableFile &operator=(const ImmutableFile &) = delete;

    bool Available() const { return m_set; }
    QString Reason() const { return m_reason; }
    // Writable again (also done by the destructor, so the test folder can go).
    void Release()
    {
        if (m_set)
            SetFlag(false);
        m_set = false;
    }

private:
    bool SetFlag(bool on)
    {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            m_reason = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (!done)
            m_reason = QStringLiteral("the immutable flag cannot be set on %1: %2")
                           .arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
        ::close(fd);
        return done;
    }

    QString m_path;
    QString m_reason;
    bool m_set = false;
};

} // namespace quorbis

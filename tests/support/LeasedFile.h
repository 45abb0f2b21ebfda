#pragma once
// A regular file whose opening blocks until the test lets it go, as a read from a
// scratched disc blocks: the test holds a write lease on it, and any other open of
// the file (this process's too) waits until the lease is released.

#include <QFile>
#include <QString>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace quorbis {

class LeasedFile {
public:
    LeasedFile(const QString &path, const QByteArray &bytes) : m_path(path)
    {
        // A broken lease signals its holder with SIGIO, which would end the test.
        std::signal(SIGIO, SIG_IGN);
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        EXPECT_GE(m_fd, 0);
        EXPECT_EQ(::write(m_fd, bytes.constData(), static_cast<std::size_t>(bytes.size())), bytes.size());
        EXPECT_EQ(::fcntl(m_fd, F_SETLEASE, F_WRLCK), 0) << "file leases are not available";
    }
    ~LeasedFile() { Release(); }
    LeasedFile(const LeasedFile &) = delete;
    LeasedFile &operator=(const LeasedFile &) = delete;

    const QString &Path() const { return m_path; }
    // Lets waiting opens go on.
    void Release()
    {
        if (m_fd < 0)
            return;
        ::fcntl(m_fd, F_SETLEASE, F_UNLCK);
        ::close(m_fd);
        m_fd = -1;
    }

private:
    QString m_path;
    int m_fd = -1;
};

} // namespace quorbis

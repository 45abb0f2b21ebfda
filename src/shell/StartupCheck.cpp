#include "shell/StartupCheck.h"

#include "shell/ErrorReport.h"

#include <QFile>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quorbis {

namespace {

const char kTagCheck[] = "{9A4E2C71-5B3D-4F8A-B6C0-1D7E3F5A9B24}";

// Opens path with flags and an exclusive advisory lock, as close as Linux gets to
// "no sharing"; true when both succeed.
bool OpenUnshared(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return locked;
}

} // namespace

void PrepareProgramFolder(const QString &folder)
{
    const QString dat = folder + QStringLiteral("/asdb.dat");
    if (!QFile::exists(dat)) {
        QFile file(dat);
        (void)file.open(QIODevice::WriteOnly); // an unwritable folder fails the check below
    }
}

bool CheckProgramFolder(const QString &folder)
{
    return Guarded(kTagCheck, [&] {
        return OpenUnshared(folder + QStringLiteral("/asdb.dat"), O_RDWR)
               && OpenUnshared(folder + QStringLiteral("/asdb.chk"), O_RDWR | O_CREAT | O_TRUNC);
    });
}

} // namespace quorbis

#include "catalogue/EngineLockFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace quorbis {

namespace {

// A folder only the user can enter: made when missing, and refused when it
// belongs to someone else.
bool MakePrivateFolder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    return ::chmod(path.constData(), 0700) == 0;
}

// The runtime folder when the session has one (asking Qt for it warns on stderr
// when there is none), else the cache folder.
QStringList BaseFolders()
{
    QStringList bases;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        bases << runtime;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty() && QDir().mkpath(cache))
        bases << cache;
    return bases;
}

} // namespace

QString PrepareEngineLockFolder()
{
    if (qEnvironmentVariableIsSet("FIREBIRD_LOCK"))
        return qEnvironmentVariable("FIREBIRD_LOCK");
    for (const QString &base : BaseFolders()) {
        const QString folder = base + QStringLiteral("/quorbis-engine-lock");
        if (MakePrivateFolder(folder)) {
            ::setenv("FIREBIRD_LOCK", QFile::encodeName(folder).constData(), 1);
            return folder;
        }
    }
    return {};
}

} // namespace quorbis

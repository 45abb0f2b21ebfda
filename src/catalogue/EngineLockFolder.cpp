#include "catalogue/EngineLockFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstdlib>
#include <link.h>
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

// The folder of the loaded engine client library (the link map names it).
QString ClientLibraryFolder()
{
    QString folder;
    ::dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            const QString name = QFile::decodeName(info->dlpi_name);
            if (!QFileInfo(name).fileName().startsWith(QLatin1String("libfbclient.so")))
                return 0;
            *static_cast<QString *>(data) = QFileInfo(name).absolutePath();
            return 1;
        },
        &folder);
    return folder;
}

// The system's engine folder, with its messages and plugins: beside the client
// library as Debian lays it out, else where the engine's own installer puts it.
QString SystemEngineRoot()
{
    QStringList candidates;
    const QString client = ClientLibraryFolder();
    if (!client.isEmpty())
        candidates << client + QStringLiteral("/firebird/3.0");
    candidates << QStringLiteral("/usr/lib/firebird/3.0") << QStringLiteral("/opt/firebird")
               << QStringLiteral("/usr/lib64/firebird") << QStringLiteral("/usr/lib/firebird");
    for (const QString &candidate : candidates) {
        if (QFileInfo::exists(candidate + QStringLiteral("/firebird.msg"))
            && QFileInfo::exists(candidate + QStringLiteral("/firebird.conf"))
            && QFileInfo(candidate + QStringLiteral("/plugins")).isDir())
            return QFileInfo(candidate).canonicalFilePath();
    }
    return {};
}

// link as a symbolic link to target, replaced when it points elsewhere.
bool LinkTo(const QString &link, const QString &target)
{
    const QFileInfo info(link);
    if (info.isSymLink() && info.symLinkTarget() == target)
        return true;
    if (info.exists() || info.isSymLink())
        QFile::remove(link);
    return QFile::link(target, link);
}

// The system's plugins.conf with its plugin folder spelled out, and every plugin
// module of that folder under its own name: the engine looks for a plugin it
// finds no entry for in its root's plugins folder, and it refuses a linked module.
QByteArray PluginsConf(const QString &systemRoot)
{
    const QString plugins = systemRoot + QStringLiteral("/plugins");
    QFile systemConf(systemRoot + QStringLiteral("/plugins.conf"));
    QByteArray system;
    if (systemConf.open(QIODevice::ReadOnly))
        system = systemConf.readAll().replace("$(dir_plugins)", QFile::encodeName(plugins));
    QByteArray conf = "# Made by each start of Talvern Quorbis from the engine's own in " + QFile::encodeName(systemRoot)
                      + "\n\n";
    const QStringList modules = QDir(plugins).entryList({QStringLiteral("lib*.so")}, QDir::Files, QDir::Name);
    for (const QString &module : modules) {
        const QByteArray name = QFile::encodeName(module.mid(3).chopped(3));
        if (system.contains("Plugin = " + name + " "))
            continue;
        conf += "Plugin = " + name + " {\n\tModule = " + QFile::encodeName(plugins + QLatin1Char('/') + module)
                + "\n}\n\n";
    }
    return conf + system;
}

// Writes bytes unless the file holds them already; a program starting at the same
// time never reads half a file.
bool WriteIfChanged(const QString &fileName, const QByteArray &bytes)
{
    QFile current(fileName);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == bytes)
        return true;
    QSaveFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// The engine's log (firebird.log, or the distribution's own name) over the cap is
// moved to "<log>.old", replacing the one kept from before.
void RotateLogs(const QString &root)
{
    const QStringList logs = QDir(root).entryList({QStringLiteral("firebird*.log")}, QDir::Files);
    for (const QString &name : logs) {
        const QString log = root + QLatin1Char('/') + name;
        if (QFileInfo(log).size() <= kEngineLogCap)
            continue;
        const QString old = log + QStringLiteral(".old");
        QFile::remove(old);
        QFile::rename(log, old);
    }
}

} // namespace

QString PrepareEngineRoot()
{
    if (qEnvironmentVariableIsSet("FIREBIRD"))
        return qEnvironmentVariable("FIREBIRD");
    const QString systemRoot = SystemEngineRoot();
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (systemRoot.isEmpty() || cache.isEmpty() || !QDir().mkpath(cache))
        return {};
    const QString root = cache + QStringLiteral("/quorbis-engine");
    if (!MakePrivateFolder(root))
        return {};
    for (const char *name : {"firebird.conf", "firebird.msg", "intl"}) {
        const QString entry = QLatin1Char('/') + QLatin1String(name);
        if (!LinkTo(root + entry, systemRoot + entry))
            return {};
    }
    if (!WriteIfChanged(root + QStringLiteral("/plugins.conf"), PluginsConf(systemRoot)))
        return {};
    RotateLogs(root);
    // The boot build's layout takes every folder of the engine (configuration,
    // messages, plugins, log) from its root rather than the paths it was built with.
    ::setenv("FIREBIRD_BOOT_BUILD", "1", 1);
    ::setenv("FIREBIRD", QFile::encodeName(root).constData(), 1);
    return root;
}

void PrepareEngineEnvironment()
{
    PrepareEngineLockFolder();
    PrepareEngineRoot();
}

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

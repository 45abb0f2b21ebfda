/*
 * Works out the program's folders afresh on each call, an environment variable going before the
 * standard or installed place. The file functions join a name to such a folder, and only
 * BuiltDataFile looks whether the file exists.
 */
#include "shell/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace quorbis {

namespace AppPaths {

QString WritableFolder()
{
    QString folder = qEnvironmentVariable("QUORBIS_HOME");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                 + QStringLiteral("/Talvern/Quorbis");
    // Missing parents are made too, and an existing folder is left alone, so repeated calls do no
    // harm.
    QDir().mkpath(folder);
    return QDir::cleanPath(folder);
}

QString WritableFile(const QString &name)
{
    return WritableFolder() + QLatin1Char('/') + name;
}

QString DataFolder()
{
    const QString fromEnv = qEnvironmentVariable("QUORBIS_DATA");
    if (!fromEnv.isEmpty())
        return QDir::cleanPath(fromEnv);
    // applicationDirPath needs the application object; before it exists the compiled-in folder is
    // used.
    if (QCoreApplication::instance()) {
        const QString installed = QCoreApplication::applicationDirPath()
                                  + QStringLiteral("/../share/quorbis");
        // The English language file is the mark of an installed data folder.
        if (QFileInfo(installed + QStringLiteral("/QuorbisEng.lng")).exists())
            return QDir::cleanPath(installed);
    }
    return QStringLiteral(QRB_SOURCE_DATA_DIR);
}

QString DataFile(const QString &name)
{
    return DataFolder() + QLatin1Char('/') + name;
}

QString BuiltDataFile(const QString &name)
{
    const QString installed = DataFile(name);
    if (QFileInfo::exists(installed))
        return installed;
    // Not checked for existence: a caller that needs the file must look.
    return QStringLiteral(QRB_BUILD_DATA_DIR) + QLatin1Char('/') + name;
}

} // namespace AppPaths

} // namespace quorbis

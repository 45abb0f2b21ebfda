#pragma once
// Where the program writes its own files (error log, start-up check files, settings)
// and where it reads its data files (language files, help).

#include <QString>

namespace quorbis {

namespace AppPaths {

// The per-user writable folder; QUORBIS_HOME overrides it. Created when missing.
QString WritableFolder();
QString WritableFile(const QString &name);

// The folder of the installed data files; QUORBIS_DATA overrides it. In a build
// tree it is the source tree's data folder.
QString DataFolder();
QString DataFile(const QString &name);
// A data file that the build makes (the help files): the data folder's when it is
// there, else the build tree's.
QString BuiltDataFile(const QString &name);

} // namespace AppPaths

} // namespace quorbis

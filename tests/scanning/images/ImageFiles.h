#pragma once
// Image files made at test time by ImageMagick and exiftool.

#include <QString>
#include <QStringList>

namespace quorbis {

namespace ImageFiles {

// convert <arguments> <folder>/<name>; returns the path (fails the test on error).
QString Convert(const QString &folder, const QString &name, const QStringList &arguments);
// exiftool -overwrite_original <arguments> <path>; fails the test on error.
void ExifTool(const QString &path, const QStringList &arguments);
// The property lines of an entry's Properties text.
QStringList Lines(const QString &properties);

} // namespace ImageFiles

} // namespace quorbis

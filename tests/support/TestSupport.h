#pragma once
// Helpers shared by the test programs.

#include <QByteArray>
#include <QString>

namespace quorbis {

namespace TestSupport {

// The writable folder of this test program (QUORBIS_HOME), fresh for every run.
QString HomeFolder();
// A new empty folder below the home folder.
QString NewFolder(const QString &name);
// Writes bytes to path, creating folders; fails the test on error.
void WriteFile(const QString &path, const QByteArray &bytes);
QByteArray ReadFile(const QString &path);
// The source tree's and the build tree's folders.
QString SourceDir();
QString BinaryDir();
// Runs a program; returns its exit code (-1 when it could not start). Output goes to
// *output when given.
int Run(const QString &program, const QStringList &args, QByteArray *output = nullptr);
// True when the program is on PATH.
bool HaveTool(const QString &program);

} // namespace TestSupport

} // namespace quorbis

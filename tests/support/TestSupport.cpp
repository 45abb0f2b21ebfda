/*
 * Gives the tests folders, file access and child processes. The base folders come from environment
 * variables, QUORBIS_HOME being set by the test main, and are empty texts when the variable is not
 * set.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace quorbis {

namespace TestSupport {

QString HomeFolder()
{
    return qEnvironmentVariable("QUORBIS_HOME");
}

QString NewFolder(const QString &name)
{
    static int counter = 0;
    // The running number keeps folders of the same name apart: the first call with "tools" gives
    // t1-tools, a second one t2-tools.
    const QString path = HomeFolder() + QStringLiteral("/t%1-").arg(++counter) + name;
    QDir(path).removeRecursively();
    EXPECT_TRUE(QDir().mkpath(path)) << path.toStdString();
    return path;
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A missing file and an empty one both give an empty array.
QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString SourceDir()
{
    return qEnvironmentVariable("QRB_SOURCE_DIR");
}

QString BinaryDir()
{
    return qEnvironmentVariable("QRB_BINARY_DIR");
}

int Run(const QString &program, const QStringList &args, QByteArray *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForStarted(10000))
        return -1;
    // A program that reads its input meets the end of it at once instead of waiting for more.
    process.closeWriteChannel();
    process.waitForFinished(300000);
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool HaveTool(const QString &program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

} // namespace TestSupport

} // namespace quorbis

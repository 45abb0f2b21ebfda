/*
 * Runs the external convert and exiftool programs for the tests. A non-zero exit code is recorded
 * as a non-fatal failure together with the captured output, so the calling test carries on.
 */
#include "ImageFiles.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace quorbis {

namespace ImageFiles {

QString Convert(const QString &folder, const QString &name, const QStringList &arguments)
{
    const QString path = folder + QLatin1Char('/') + name;
    QByteArray output;
    EXPECT_EQ(TestSupport::Run(QStringLiteral("convert"), arguments + QStringList{path}, &output), 0)
        << output.constData();
    return path;
}

void ExifTool(const QString &path, const QStringList &arguments)
{
    QByteArray output;
    const QStringList all = QStringList{QStringLiteral("-q"), QStringLiteral("-overwrite_original")}
                            + arguments + QStringList{path};
    EXPECT_EQ(TestSupport::Run(QStringLiteral("exiftool"), all, &output), 0) << output.constData();
}

QStringList Lines(const QString &properties)
{
    // Splitting an empty string would give one empty line, so empty text needs its own answer.
    return properties.isEmpty() ? QStringList() : properties.split(QStringLiteral("\r\n"));
}

} // namespace ImageFiles

} // namespace quorbis

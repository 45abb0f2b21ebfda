#pragma once
// Runs a reader over the whole mapped file for one entry. When the file shrank
// while the reader ran, the properties and comment it added are taken back: the
// map only tells afterwards that some of the bytes read were the zeroes standing
// in for the lost part, so nothing the reader made can be trusted.

#include "entry/QORBFile.h"
#include "scanning/SourceFile.h"

#include <QByteArrayView>
#include <QString>

namespace quorbis {

// reader(QByteArrayView bytes, TQORBFile &file); not called for a file that
// cannot be opened or mapped.
template <typename ArchiveReader>
void ReadMapped(const QString &fileName, TQORBFile &file, ArchiveReader &&reader)
{
    SourceFile source(fileName);
    const QByteArrayView bytes = source.MapAll();
    if (bytes.isEmpty())
        return;
    const QString properties = file.Properties;
    const QString comment = file.Comment;
    reader(bytes, file);
    if (source.Intact())
        return;
    file.Properties = properties;
    file.Comment = comment;
}

} // namespace quorbis

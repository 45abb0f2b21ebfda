#pragma once
// Running one extractor on a file and looking at what it added.

#include "entry/PropertyList.h"
#include "scanning/ScanningParams.h"

#include <QMap>

namespace quorbis {

namespace InfoTest {

// The property lines an extractor adds to a fresh record for fileName.
inline QList<PropertyLine> Run(ExtractorFunction extractor, const QString &fileName)
{
    TScanningParams params;
    FilePtr file = TQORBFile::Acquire(1);
    extractor(fileName, *file, params);
    return SplitProperties(file->Properties);
}

// The value of the first property named name, or "<none>".
inline QString Value(const QList<PropertyLine> &lines, const QString &name)
{
    for (const PropertyLine &line : lines)
        if (line.first == name)
            return line.second;
    return QStringLiteral("<none>");
}

inline QStringList Names(const QList<PropertyLine> &lines)
{
    QStringList names;
    for (const PropertyLine &line : lines)
        names << line.first;
    return names;
}

} // namespace InfoTest

} // namespace quorbis

#pragma once
// Running one extractor on a file and looking at what it added.

#include "catalogue/PropertyList.h"
#include "scanning/ScanningParams.h"

#include <QMap>

namespace InfoTest {

// The property lines an extractor adds to a fresh record for fileName.
inline QList<TPropertyLine> Run(TExtractor extractor, const QString &fileName)
{
    TScanningParams params;
    TQORBFilePtr file = TQORBFile::Acquire(1);
    extractor(fileName, *file, params);
    return SplitProperties(file->Properties);
}

// The value of the first property named name, or "<none>".
inline QString Value(const QList<TPropertyLine> &lines, const QString &name)
{
    for (const TPropertyLine &line : lines)
        if (line.first == name)
            return line.second;
    return QStringLiteral("<none>");
}

inline QStringList Names(const QList<TPropertyLine> &lines)
{
    QStringList names;
    for (const TPropertyLine &line : lines)
        names << line.first;
    return names;
}

} // namespace InfoTest

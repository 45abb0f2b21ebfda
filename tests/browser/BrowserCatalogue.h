#pragma once
// A small catalogue made through the catalogue API, with the shapes the main
// window treats differently: folders, a volume root, an archive with a listing,
// plain files, equal names, notes and attachments.

#include "entry/QORBFile.h"

#include <QString>
#include <cstdint>
#include <map>

namespace quorbis {

struct BrowserCatalogue {
    QString fileName;
    std::map<QString, std::int32_t> ids; // by a path-like key ("Music/b.txt")
    std::int32_t Id(const QString &key) const { return ids.at(key); }
};

// Writes the catalogue into a new folder of the test's home.
BrowserCatalogue MakeBrowserCatalogue(const QString &folderName);
// A catalogue with one folder "Big" of count files (the folder's ID in ids["Big"]).
BrowserCatalogue MakeBigCatalogue(const QString &folderName, int count);
// JPEG bytes of a small picture.
QByteArray SmallJpeg(int width, int height);

} // namespace quorbis

#pragma once
// The library: catalogue files and folders kept in the settings (key "Library"), the
// catalogues one search may look through at once. Every *.qrb below a listed folder
// counts, found afresh each time.

#include <QString>
#include <QStringList>

namespace quorbis {

namespace CatalogueLibrary {

// The listed files and folders, absolute, in the order they were added.
QStringList Items();
void SetItems(const QStringList &items);

// Adds path (made absolute and clean). False with problem set when it is neither a
// file nor a folder; true, with nothing changed, when it is listed already.
bool Add(const QString &path, QString &problem);
// Removes path (as listed, or as it reads made absolute); false when not listed.
bool Remove(const QString &path);

// The catalogue files of items: each listed file, and the *.qrb files below each
// listed folder (any depth, case of the extension ignored, links to folders not
// followed), sorted within a folder, every file once. Items that are gone are left out.
QStringList Catalogues(const QStringList &items);

} // namespace CatalogueLibrary

} // namespace quorbis

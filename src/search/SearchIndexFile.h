#pragma once
// The search index files of the user's catalogues: one per catalogue in a private
// cache folder (0700, files 0600), named by a hash of the catalogue's canonical path,
// never beside the catalogue (it may sit on read-only media). Built from an open
// catalogue, written under a temporary name and renamed; read by mapping the file.

#include "search/SearchIndexBuilder.h"
#include "search/SearchIndexReader.h"

#include <QFile>
#include <QString>
#include <memory>

namespace quorbis {

class FileMap;
class RunControl;
class TQORBDatabase;

// The folder of the index files: the cache folder's "quorbis-index"
// ($QUORBIS_HOME/cache/quorbis-index when QUORBIS_HOME is set); "" when there is no
// cache folder (no home): then no index is kept.
QString DefaultSearchIndexFolder();
// The index file of a catalogue (its canonical path) in folder.
QString SearchIndexPath(const QString &folder, const QString &cataloguePath);

// The identity of the open catalogue now: its file (by its own name, also when read
// through a private copy) and its change counter. False when the file cannot be looked at.
bool CurrentIdentity(TQORBDatabase &database, CatalogueIdentity &identity);

// Reads every row of the open catalogue (in its running transaction) and writes its
// index file in folder. False with problem set when the read was stopped or failed,
// or the file could not be written; no file is left half written.
bool BuildSearchIndex(TQORBDatabase &database, const CatalogueIdentity &identity, const QString &folder,
                      RunControl &control, QString &problem);

// Deletes the index files in folder whose catalogue is gone, and those that are not
// index files of this version or are damaged in their header or path; returns how
// many went. Reads only each file's header and path.
int PruneSearchIndexes(const QString &folder);

// An index file mapped and checked.
class SearchIndexFile {
public:
    SearchIndexFile();
    ~SearchIndexFile();
    SearchIndexFile(const SearchIndexFile &) = delete;
    SearchIndexFile &operator=(const SearchIndexFile &) = delete;

    enum class State { Missing, Damaged, Stale, Fresh };
    // Opens fileName and checks what a search reads: records and names, and the
    // parts asked for (SearchIndexReader::Part); Fresh only when it describes
    // identity (same path, file and change counter). Problem() tells what was wrong.
    static constexpr unsigned kAllParts = 7;
    State Open(const QString &fileName, const CatalogueIdentity &identity, unsigned parts = kAllParts);
    const QString &Problem() const { return m_problem; }
    const SearchIndexReader &Reader() const { return m_reader; }
    // False once the file was cut while mapped (its reads turned to zeroes).
    bool Intact() const;

private:
    QFile m_file;
    std::unique_ptr<FileMap> m_map;
    SearchIndexReader m_reader;
    QString m_problem;
};

} // namespace quorbis

#pragma once
// Finds files that occur more than once across one or more open catalogues, and
// files that occur only once. Files here are entries stored as files on the scanned
// disk: folders, empty files and archive members (anything below a file entry) are
// left out. The engine groups the rows by size first; only rows of a size that
// occurs more than once are read further (their names, and their properties when
// checksums are compared), so a large catalogue is never read whole into memory.

#include "shell/RunControl.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace quorbis {

class TQORBDatabase;

enum class DuplicateKey {
    Checksum, // same size and same "SHA-256" property; files without one are left out
    NameSize, // same size and same name, with its case as stored
    Automatic // Checksum when every catalogue that has candidates holds checksums, else NameSize
};

struct DuplicateOptions {
    DuplicateKey By = DuplicateKey::Automatic;
    std::int64_t MinSize = 1;  // bytes; empty files are never compared
    std::int32_t FolderID = 0; // only files below this folder of each catalogue (0: all)
    // Asked between rows; a stop ends the run with an empty result (null: never stopped).
    const RunControl *Control = nullptr;
};

struct DuplicateFile {
    int Catalogue = 0; // index in the list the finder was given
    std::int32_t ID = -1;
    std::int32_t ParentID = 0;
    std::int64_t Size = 0;
    QString Name;
    QString Folder;   // catalogue path of the parent, each name followed by "\" ("" at the top)
    QString Checksum; // lower-case hex, "" when the entry has none
    QString Path() const { return Folder + Name; }
};

struct DuplicateGroup {
    std::int64_t Size = 0;
    QString Key; // the checksum or the name shared by the group
    std::vector<DuplicateFile> Files; // by catalogue, then path
};

class DuplicateFinder {
public:
    // The catalogues are lent for the calls and used on the calling thread.
    DuplicateFinder(std::vector<TQORBDatabase *> catalogues, DuplicateOptions options);

    // Groups of two or more files, the largest files first, then by key.
    std::vector<DuplicateGroup> FindDuplicates();
    // Files whose group holds them alone, by catalogue and path. In checksum mode a
    // file without a checksum counts only when no other file has its size.
    std::vector<DuplicateFile> FindUnique();

    // The key the last call compared by (Automatic resolved).
    DuplicateKey UsedKey() const { return m_used; }
    // False when a catalogue could not be read to its end or the run was stopped.
    bool Completed() const { return m_completed; }

private:
    // Every file row of the catalogues (only of sizes seen more than once unless all
    // is set), placed and, for checksums, with its properties read.
    std::vector<DuplicateFile> Candidates(bool all, std::vector<std::int64_t> &singleSizes);
    std::vector<std::vector<DuplicateFile>> Grouped(std::vector<DuplicateFile> files) const;
    DuplicateKey Resolve(const std::vector<DuplicateFile> &candidates) const;
    bool Stopped() const { return m_options.Control != nullptr && m_options.Control->StopRequested(); }

    std::vector<TQORBDatabase *> m_catalogues;
    DuplicateOptions m_options;
    DuplicateKey m_used = DuplicateKey::Checksum;
    bool m_completed = true;
};

} // namespace quorbis

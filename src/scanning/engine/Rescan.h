#pragma once
// Scans a volume folder of the catalogue again and updates its branch in place, so
// that what the user added to it (comments, property edits, bookmarks, search hits
// by ID) outlives a change on disk:
// - an entry is matched by its name in its folder, so by its path below the volume,
//   and keeps its ID;
// - a matched file of the same size and modified time keeps its whole row and is
//   not read again;
// - a matched file that changed gets fresh columns, properties and attachment (its
//   archive members anew), and keeps its comment only when the user wrote it
//   (UserCommentMarks; in a volume from before marks were kept, every comment it
//   had then counts as the user's);
// - new names are added as a scan adds them, vanished ones are deleted with their
//   branch.
// It walks with the volume's stored scan options, or the given ones for a volume
// scanned before they were kept. Writes go in the catalogue's own batches; every
// step leaves the catalogue consistent and in a state from which running the rescan
// again reaches the same end: a file's size and time are written last, a new file
// is named with a size no file has until its chain has run, and a folder's vanished
// names are deleted only once its listing was read to the end.

#include "scanning/chain/ChainReader.h"
#include "scanning/engine/CataloguedChildren.h"
#include "scanning/engine/FolderListing.h"
#include "scanning/engine/RawPathAlias.h"
#include "scanning/engine/ScanEntryWriter.h"
#include "scanning/engine/VolumeScan.h"

#include <QMultiHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quorbis {

// Entries a rescan added, refreshed, deleted and left alone. Folders count when
// added or deleted (with every folder and file below them, archive members aside);
// changed and unchanged count files.
struct RescanSummary {
    std::int64_t Added = 0;
    std::int64_t Changed = 0;
    std::int64_t Removed = 0;
    std::int64_t Unchanged = 0;
};

class Rescan {
public:
    // chain runs on the regular files read again (nullptr: none).
    Rescan(TQORBDatabase &database, std::int32_t rootId, ExtractorFunction chain);
    ~Rescan();
    Rescan(const Rescan &) = delete;
    Rescan &operator=(const Rescan &) = delete;

    // True when id is a volume folder of the catalogue (a root a scan made).
    static bool IsVolumeRoot(TQORBDatabase &database, std::int32_t id);
    // The folder the volume was scanned from (its "PATH" property without the final
    // "/"); "" when it has none.
    static QString RecordedPath(TQORBDatabase &database, std::int32_t rootId);

    // The whole rescan of the folder path (empty: the recorded one), on the calling
    // thread, which must be the catalogue's; commits at the end. fallback gives the
    // options of a volume that has none stored. control stops it between two names
    // and shows the names looked at. True when the walk ran to its end, false when it
    // was stopped. Throws QrbError when rootId is no volume folder,
    // or the path is none or not a folder; the catalogue is then unchanged.
    bool Run(const QString &path, const ScanSettings &fallback, RunControl &control);
    bool Run(const QString &path, const ScanSettings &fallback) { return Run(path, fallback, m_params.OwnControl); }
    const RescanSummary &Summary() const { return m_summary; }
    // False when the volume had no stored options and fallback was used.
    bool UsedStoredOptions() const { return m_usedStored; }

private:
    struct FolderPath {
        QString text;   // below RootPath, empty or ending with "/"
        QByteArray raw; // the same as bytes for the file system
    };
    void Prepare(const QString &path, const ScanSettings &fallback);
    void MarkRoot(bool unfinished, const QString &path);
    void RescanFolder(FolderListing &listing, std::int32_t folderId, const FolderPath &folder);
    // An entry the user renamed keeps the caption it was given.
    void KeepCaption(const TQORBFile &old, TQORBFile &fresh) const;
    void RescanName(FolderListing &listing, const QByteArray &rawName, std::int32_t folderId,
                    const FolderPath &folder, CataloguedChildren &children);
    void UpdateFolder(FolderListing &listing, const QByteArray &rawName, const TQORBFile &old,
                      TQORBFile &fresh, const FolderPath &folder);
    void AddFolder(FolderListing &listing, const QByteArray &rawName, TQORBFile &fresh,
                   const FolderPath &folder);
    // A matched file whose size or time changed: read again, its user comment kept.
    void UpdateFile(const DiskEntry &entry, const QByteArray &rawPath, const TQORBFile &old,
                    TQORBFile &fresh);
    void AddFile(const DiskEntry &entry, const QByteArray &rawPath, TQORBFile &fresh);
    void ReadFile(const DiskEntry &entry, const QByteArray &rawPath, TQORBFile &file);
    void RemoveEntry(const TQORBFile &old);
    std::int64_t CountBranch(const TQORBFile &entry);

    TQORBDatabase &m_database;
    const std::int32_t m_rootId;
    ExtractorFunction m_chain;
    ChainReader m_reader; // runs m_chain
    TScanningParams m_params;
    std::unique_ptr<ScanEntryWriter> m_writer; // made once the rescan is prepared
    RawPathAlias m_alias;
    RescanSummary m_summary;
    std::unordered_set<std::int32_t> m_userComments; // entries whose comment the user wrote
    std::unordered_map<std::int32_t, QString> m_renamed; // entries the user renamed: their disk names
    std::int32_t m_unknownCommentsUpTo = 0; // entries up to it may carry the user's comment
    bool m_usedStored = false;
};

} // namespace quorbis

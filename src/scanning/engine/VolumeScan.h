#pragma once
// One volume scan, run where it is called: the include field normalised, the scan
// parameters filled from the wizard's fields, the volume root entry created, the
// walk, and the commit at the end.

#include "scanning/ScanningParams.h"

#include "shell/RunControl.h"

#include <QString>
#include <array>
#include <cstdint>

namespace quorbis {

// The wizard's fields a scan starts from (texts as typed where the wizard has texts).
struct ScanSettings {
    QString FolderPath; // the folder to scan, as typed
    // What the root's PATH keeps when FolderPath reaches the folder another way (a
    // name that is not valid UTF-8, through a descriptor); "" keeps FolderPath.
    QString StoredPath;
    QString Caption;    // the new folder's name
    QString Comment;
    QString IncludeField = QStringLiteral("*.*");
    QString ExcludeField;
    QString CacheField = QStringLiteral("*.txt, *.inf, *.nfo, file_id.diz, descript.ion, files.bbs");
    std::int32_t SizeMode = 0; // 0 none, 1 size filter
    std::int32_t SizeFrom = 0; // KB
    std::int32_t SizeUpto = 0; // KB
    std::int32_t DateMode = 0; // 0 none, 1 created, 2 modified, 3 accessed
    DateTime DateFrom = 0;
    DateTime DateUpto = 0;
    bool ScanSubfolders = true;
    bool ScanArchives = true;
    bool ScanAudio = true;
    bool ScanImages = true;
    bool ScanHypertext = true;
    bool ScanExecutives = true;
    bool ScanAdobePDF = true;
    bool ScanDocuments = true;
    bool ScanAudiodisk = true;
    bool CacheImages = true;
    bool CacheAudio = false;
    bool CacheText = true;
    bool CacheLimitCut = true;
    double CacheLimitKB = 4;
    bool QuickMode = false;
    bool ForceRemovable = false; // the read-through check even where the drive is fixed
    bool ComputeChecksums = false; // each regular file's SHA-256 as a property
    // Threads the extractors run on: 0 one per core, 1 a single reader thread. Not
    // kept with the volume: the catalogue comes out the same either way.
    std::int32_t ExtractorThreads = 0;
};

// The audio-CD tracks a scan found, in the order found (frames of 1/75 s).
struct ScanTracks {
    std::int32_t Count = 0;
    std::array<std::int32_t, 100> Start{};
    std::array<std::int32_t, 100> Length{};
    std::array<std::int32_t, 100> Entry{};
};

// How a scan job ended.
struct ScanOutcome {
    std::int32_t RootID = -1; // -1: no root entry was created
    bool Completed = false;   // the walk ran to its end
    ScanTracks Tracks;
};

class VolumeScan {
public:
    // chain runs on every regular file that passes the filters (nullptr: none).
    VolumeScan(TQORBDatabase &database, std::int32_t parentId, ExtractorFunction chain);
    VolumeScan(const VolumeScan &) = delete;
    VolumeScan &operator=(const VolumeScan &) = delete;

    // The whole scan on the calling thread (the catalogue's): the root entry made
    // with the property "Scan=unfinished", the walk, the mark taken off a root whose
    // walk ran to its end, the commit. control carries the stop, quick mode and the
    // giving up of blocked reads, and shows the names looked at; settings.QuickMode
    // is its starting quick mode. True when the walk ran to its end. Throws QrbError
    // when the root entry cannot be created.
    bool Run(const ScanSettings &settings, RunControl &control);
    // The same under a control of its own (nobody stops it).
    bool Run(const ScanSettings &settings) { return Run(settings, m_params.OwnControl); }

    bool WasInterrupted() const { return m_interrupted; }
    bool TracksFound() const { return m_params.TrackCount > 0; }
    std::int32_t RootID() const { return m_params.RootID; }
    // The include field's text as the scan used it (shown back in the field).
    const QString &IncludeShown() const { return m_includeShown; }
    const TScanningParams &Params() const { return m_params; }
    ScanTracks Tracks() const;

    // Removes the root of a scan the user did not finish, with everything below it,
    // and commits.
    static void DeleteUnfinished(TQORBDatabase &database, std::int32_t rootId);

    // The walk's parameters from the wizard's fields (a rescan fills its own with it).
    static void FillParams(const ScanSettings &settings, TScanningParams &params);

private:
    void CreateRootEntry(const ScanSettings &settings);
    void Walk();
    bool Finish();

    TQORBDatabase &m_database;
    std::int32_t m_parentId;
    ExtractorFunction m_chain;
    TScanningParams m_params;
    FilePtr m_root;
    QString m_finishedProperties; // the root's properties once its walk has ended
    QString m_includeShown;
    std::int32_t m_threads = 0;
    bool m_interrupted = false;
};

// A scan job as a window or qrb runs it on the catalogue's thread: a root that could
// not be created gives RootID -1 (the failure is reported), never an exception.
ScanOutcome ScanVolume(TQORBDatabase &database, std::int32_t parentId, ExtractorFunction chain,
                       const ScanSettings &settings, RunControl &control);

} // namespace quorbis

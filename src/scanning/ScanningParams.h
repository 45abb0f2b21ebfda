#pragma once
// The record a scan hands to its worker and to every extractor of the chain.

#include "entry/QORBFile.h"
#include "shell/ShrUtils.h"

#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace quorbis {

class ArchiveEntryStore;
class TQORBDatabase;

struct TScanningParams {
    TQORBDatabase *Database = nullptr; // the open catalogue, lent to the worker
    // Where archive members go instead of Database (qrb info keeps no catalogue).
    ArchiveEntryStore *ArchiveStore = nullptr;
    TQORBFile *RootFile = nullptr;     // the root entry of this scan while the walk runs
    std::int32_t RootID = -1;
    // Set by the user-interface thread, read by the worker between names and inside
    // the extractors that wait.
    std::atomic<bool> Interrupted{false};
    // Set when a stopped walk did not end in time: a read that blocks is given up.
    std::atomic<bool> ReadsAbandoned{false};
    QString RootPath; // the scanned folder, always ending with "/"
    QString CurrentPath;          // guarded by Lock
    std::int32_t FilesScanned = 0; // guarded by Lock
    std::atomic<int> Progress{0};  // 0..100, set only by the audio preview maker
    QStringList IncludeMasks;
    QStringList ExcludeMasks;
    QStringList CacheMasks;
    std::int32_t SizeMode = 0; // 0 none, 1 size filter
    std::int32_t SizeFrom = 0; // KB, 0 = no bound
    std::int32_t SizeUpto = 0;
    std::int32_t DateMode = 0; // 0 none, 1 created, 2 modified, 3 accessed
    DateTime DateFrom = 0;    // 0 or less = no bound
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
    bool Removable = false;
    bool ComputeChecksums = false; // each regular file's SHA-256 as a property
    bool CacheImages = true;
    bool CacheAudio = false;
    bool CacheText = true;
    bool CacheLimitCut = true;
    std::int32_t CacheLimit = 4 * 1024; // bytes
    std::mutex Lock;
    std::atomic<bool> QuickMode{false}; // may change while the walk runs
    std::int32_t TrackCount = 0;        // at most 100
    std::array<std::int32_t, 100> TrackStart{};  // frames of 1/75 s
    std::array<std::int32_t, 100> TrackLength{}; // frames of 1/75 s
    std::array<std::int32_t, 100> TrackEntry{};  // entry IDs of the track files

    // FilesScanned += 1 and CurrentPath = path, under the Lock.
    void CountName(const QString &path)
    {
        const std::lock_guard<std::mutex> guard(Lock);
        ++FilesScanned;
        CurrentPath = path;
    }
};

// Every extractor of the chain has this shape: the file's full path, the entry record
// being built, the scan's parameters.
using ExtractorFunction = void (*)(const QString &fileName, TQORBFile &file, TScanningParams &params);

} // namespace quorbis

#pragma once
// The record a scan hands to its worker and to every extractor of the chain.

#include "entry/QORBFile.h"
#include "shell/RunControl.h"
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

// A field added here is copied by CopyReadChoices below as well.
struct TScanningParams {
    TQORBDatabase *Database = nullptr; // the open catalogue, lent to the worker
    // Where archive members go instead of Database (qrb info keeps no catalogue).
    ArchiveEntryStore *ArchiveStore = nullptr;
    TQORBFile *RootFile = nullptr;     // the root entry of this scan while the walk runs
    std::int32_t RootID = -1;
    // The walk's control: stop, giving up a blocked read, quick mode (which may
    // change while the walk runs), the count of names and the path being looked at.
    // A walk nobody else controls (qrb info, a lone extractor) uses its own.
    RunControl OwnControl;
    RunControl *Control = &OwnControl;
    QString RootPath; // the scanned folder, always ending with "/"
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
    std::int32_t TrackCount = 0;        // at most 100
    std::array<std::int32_t, 100> TrackStart{};  // frames of 1/75 s
    std::array<std::int32_t, 100> TrackLength{}; // frames of 1/75 s
    std::array<std::int32_t, 100> TrackEntry{};  // entry IDs of the track files

    // Read by the walk between names and inside the extractors that wait.
    bool Stopped() const { return Control->StopRequested(); }
    bool QuickMode() const { return Control->QuickMode(); }
    // One more name looked at, shown as path.
    void CountName(const QString &path) { Control->Advance(path); }
    std::int64_t FilesScanned() const { return Control->Read().Counter; }
};

// What the chain reads of a walk's parameters, copied for a reader thread that must
// own everything it uses: every field but the catalogue, the member store, the root
// entry and the control, which stay the walk's.
inline void CopyReadChoices(const TScanningParams &from, TScanningParams &to)
{
    to.RootID = from.RootID;
    to.RootPath = from.RootPath;
    to.IncludeMasks = from.IncludeMasks;
    to.ExcludeMasks = from.ExcludeMasks;
    to.CacheMasks = from.CacheMasks;
    to.SizeMode = from.SizeMode;
    to.SizeFrom = from.SizeFrom;
    to.SizeUpto = from.SizeUpto;
    to.DateMode = from.DateMode;
    to.DateFrom = from.DateFrom;
    to.DateUpto = from.DateUpto;
    to.ScanSubfolders = from.ScanSubfolders;
    to.ScanArchives = from.ScanArchives;
    to.ScanAudio = from.ScanAudio;
    to.ScanImages = from.ScanImages;
    to.ScanHypertext = from.ScanHypertext;
    to.ScanExecutives = from.ScanExecutives;
    to.ScanAdobePDF = from.ScanAdobePDF;
    to.ScanDocuments = from.ScanDocuments;
    to.ScanAudiodisk = from.ScanAudiodisk;
    to.Removable = from.Removable;
    to.ComputeChecksums = from.ComputeChecksums;
    to.CacheImages = from.CacheImages;
    to.CacheAudio = from.CacheAudio;
    to.CacheText = from.CacheText;
    to.CacheLimitCut = from.CacheLimitCut;
    to.CacheLimit = from.CacheLimit;
    to.TrackCount = from.TrackCount;
    to.TrackStart = from.TrackStart;
    to.TrackLength = from.TrackLength;
    to.TrackEntry = from.TrackEntry;
}

// Every extractor of the chain has this shape: the file's full path, the entry record
// being built, the scan's parameters.
using ExtractorFunction = void (*)(const QString &fileName, TQORBFile &file, TScanningParams &params);

} // namespace quorbis

#pragma once
// The track table of an audio CD from the optical drive itself. Linux shows no track
// files for an audio CD (it has no file system to mount), so when the scanned path is
// the drive's device (or a mount point on it) the table of contents stands in for
// the track files.

#include "scanning/engine/VolumeScan.h"

#include <QString>
#include <vector>

namespace quorbis {

class TQORBDatabase;

// One entry of a table of contents; the last one of a table is the lead-out.
struct TocEntry {
    int Track = 0;
    bool Data = false; // a data track, not audio
    int Lba = 0;       // start, in frames from the start of the program area
};

// The optical drive's device for path ("/dev/sr0" itself, a link to it, or a
// folder mounted from it); "" for anything else.
QString OpticalDeviceOf(const QString &path);
// The drive's table of contents with the lead-out last; empty when it cannot be read
// (no disc, not a CD).
std::vector<TocEntry> ReadDiscToc(const QString &device);
// The audio tracks of a table: starts counted from the disc's start (2 seconds
// before the program area), lengths up to the next entry.
ScanTracks AudioTracksOfToc(const std::vector<TocEntry> &toc);
// Writes a "TrackNN.cda" entry below rootId for each track, as the track files of an
// audio CD would be catalogued, and records their IDs in tracks.
void WriteTrackEntries(TQORBDatabase &database, std::int32_t rootId, ScanTracks &tracks,
                       const std::vector<TocEntry> &toc);

} // namespace quorbis

/*
 * Scans one folder tree into the catalogue as a new volume root. Run fills m_params and writes the
 * root entry, Walk hands those parameters to a FolderScanner, and Finish settles the root's
 * properties and commits. The root carries an unfinished mark from its first write, and only a
 * walk that was not stopped has it taken off. m_params is the state the steps share: it holds the
 * control, the root's ID and the tracks found, and it stays readable after Run. ScanVolume wraps
 * all this for callers that want an outcome instead of an exception.
 */
#include "scanning/engine/VolumeScan.h"

#include "catalogue/QORBDatabase.h"
#include "catalogue/UnfinishedMark.h"
#include "scanning/engine/FolderScanner.h"
#include "scanning/engine/MaskList.h"
#include "scanning/engine/ScanOptionsStore.h"
#include "scanning/info/DriveKind.h"
#include "scanning/info/FileInfoReaders.h"
#include "shell/ErrorReport.h"

#include <cmath>

namespace quorbis {

namespace {

const char kTagWalk[] = "{66236DCF-0F48-4FDB-8237-E64BF6032D31}";
const char kTagStart[] = "{13FE29AA-97E4-4A08-B4A3-8CD69E023549}";
const char kTagFinish[] = "{D5044657-368C-4B20-A31D-C28AFC7AD9EA}";
const char kTagDeleteUnfinished[] = "{75991363-17E6-4855-B50C-9853EF333D31}";

constexpr std::uint32_t kVolumeRootAttributes = faVolume | faDirectory;

} // namespace

VolumeScan::VolumeScan(TQORBDatabase &database, std::int32_t parentId, ExtractorFunction chain)
    : m_database(database), m_parentId(parentId), m_chain(chain)
{
    m_params.Database = &database;
}

bool VolumeScan::Run(const ScanSettings &settings, RunControl &control)
{
    const JobScope job(control);
    m_params.Control = &control;
    // A failure in here leaves Run at once, so neither the walk nor the final commit takes place
    // without a root entry. The control has to be in m_params already, because FillParams sets the
    // quick mode through it.
    Guarded(kTagStart, [&] { // reported here, passed on
        m_includeShown = NormaliseIncludeMasks(settings.IncludeField);
        FillParams(settings, m_params);
        m_threads = settings.ExtractorThreads;
        CreateRootEntry(settings);
    });
    Walk();
    return Finish();
}

bool VolumeScan::Finish()
{
    // Asked once and kept, so that a stop arriving during the commit cannot make the mark on the
    // root and the returned value disagree.
    m_interrupted = m_params.Stopped();
    return Guarded(kTagFinish, [&] {
        // RootFile is a bare pointer into m_root, so it is cleared before m_root lets go of the
        // entry.
        m_params.RootFile = nullptr;
        // After a stop the notes stay as CreateRootEntry wrote them, mark included, and the commit
        // below keeps the partial scan with it.
        if (m_root && !m_interrupted) {
            m_root->Properties = m_finishedProperties;
            m_database.WriteNotes(*m_root);
        }
        m_root.reset();
        m_database.Commit();
        return !m_interrupted;
    });
}

ScanTracks VolumeScan::Tracks() const
{
    ScanTracks tracks;
    tracks.Count = m_params.TrackCount;
    tracks.Start = m_params.TrackStart;
    tracks.Length = m_params.TrackLength;
    tracks.Entry = m_params.TrackEntry;
    return tracks;
}

ScanOutcome ScanVolume(TQORBDatabase &database, std::int32_t parentId, ExtractorFunction chain,
                       const ScanSettings &settings, RunControl &control)
{
    ScanOutcome outcome;
    VolumeScan scan(database, parentId, chain);
    try {
        outcome.Completed = scan.Run(settings, control);
    } catch (...) { // reported where it happened
    }
    // Read after the catch on purpose: when the failure came in Finish, the root exists and its ID
    // must reach the caller, although Completed is still false.
    outcome.RootID = scan.RootID();
    outcome.Tracks = scan.Tracks();
    return outcome;
}

void VolumeScan::DeleteUnfinished(TQORBDatabase &database, std::int32_t rootId)
{
    Guarded(kTagDeleteUnfinished, [&] {
        database.DeleteEntry(rootId);
        database.Commit();
    });
}

// Every field is set afresh for each walk; the control (stop, counters) is the caller's.
void VolumeScan::FillParams(const ScanSettings &settings, TScanningParams &params)
{
    TScanningParams &p = params;
    const QString folder = settings.FolderPath.trimmed();
    // "/mnt/cd" becomes "/mnt/cd/" and "/" stays as it is, so a relative path can be appended
    // directly.
    p.RootPath = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    p.IncludeMasks = SplitMaskList(NormaliseIncludeMasks(settings.IncludeField));
    p.ExcludeMasks = SplitMaskList(settings.ExcludeField);
    p.CacheMasks = SplitMaskList(settings.CacheField);
    p.SizeMode = settings.SizeMode;
    p.SizeFrom = settings.SizeFrom;
    p.SizeUpto = settings.SizeUpto;
    p.DateMode = settings.DateMode;
    p.DateFrom = settings.DateFrom;
    p.DateUpto = settings.DateUpto;
    p.ScanSubfolders = settings.ScanSubfolders;
    p.ScanArchives = settings.ScanArchives;
    p.ScanAudio = settings.ScanAudio;
    p.ScanImages = settings.ScanImages;
    p.ScanHypertext = settings.ScanHypertext;
    p.ScanExecutives = settings.ScanExecutives;
    p.ScanAdobePDF = settings.ScanAdobePDF;
    p.ScanDocuments = settings.ScanDocuments;
    p.ScanAudiodisk = settings.ScanAudiodisk;
    p.CacheImages = settings.CacheImages;
    p.CacheAudio = settings.CacheAudio;
    p.CacheText = settings.CacheText;
    p.CacheLimitCut = settings.CacheLimitCut;
    // Fractions of a KB are allowed and rounded to whole bytes: 4 gives 4096, 0.3 gives 307.
    p.CacheLimit = static_cast<std::int32_t>(std::lround(settings.CacheLimitKB * 1024));
    // The tracks of an earlier walk must not show up in this one when the same parameters are
    // filled again.
    p.TrackCount = 0;
    p.TrackStart.fill(0);
    p.TrackLength.fill(0);
    p.TrackEntry.fill(0);
    p.Removable = settings.ForceRemovable || IsRemovableDrive(folder);
    p.Control->SetQuickMode(settings.QuickMode);
    p.ComputeChecksums = settings.ComputeChecksums;
}

void VolumeScan::CreateRootEntry(const ScanSettings &settings)
{
    m_root = TQORBFile::Acquire(m_database.CreateEntry(m_parentId));
    if (m_root->ID < 0)
        throw QrbError(QStringLiteral("The new folder could not be created in the catalogue."));
    m_root->ParentID = m_parentId;
    m_root->Attributes = kVolumeRootAttributes;
    const DateTime now = NowDateTime();
    m_root->Created = now;
    m_root->Modified = now;
    m_root->Accessed = now;
    m_root->Name = settings.Caption;
    m_root->Comment = settings.Comment;
    ReadVolumeInfo(settings.FolderPath.trimmed(), *m_root);
    if (!settings.StoredPath.isEmpty()) {
        // PATH comes first in a new root's properties.
        const QString stored = settings.StoredPath.endsWith(QLatin1Char('/')) ? settings.StoredPath
                                                                               : settings.StoredPath + QLatin1Char('/');
        // Only the first line is replaced, up to its line break: "PATH=/a/", a break and further
        // lines become "PATH=/b/" with the same break and lines. With no break the text is a
        // single line and is replaced whole.
        const qsizetype end = m_root->Properties.indexOf(QStringLiteral("\r\n"));
        m_root->Properties.replace(0, end < 0 ? m_root->Properties.size() : end, QStringLiteral("PATH=") + stored);
    }
    // Copied before the mark is added and after PATH is settled; Finish writes this copy back,
    // which is how the mark disappears.
    m_finishedProperties = m_root->Properties;
    m_root->AddProperty(kUnfinishedMarkName, kUnfinishedMarkValue);
    m_database.WriteEntry(*m_root);
    m_database.WriteNotes(*m_root);
    m_database.WriteAttach(*m_root);
    ScanOptionsStore::Save(m_database, m_root->ID, settings); // what a rescan repeats
    // Set after the root's writes have gone through, and before the walk, which starts from
    // RootID. RootFile is only lent: m_root keeps the entry alive until Finish.
    m_params.RootFile = m_root.get();
    m_params.RootID = m_root->ID;
}

// A failure inside the walk is reported and ends it; what was written stays and the
// scan ends as after a complete walk.
void VolumeScan::Walk()
{
    // Nothing is passed on from here, so Run still reaches Finish, which looks only at whether a
    // stop was asked for.
    try {
        FolderScanner scanner(m_params, m_chain, ScanEntryWriter::WriteMode::Direct,
                              ChainReader::Place::ReaderThread, m_threads);
        scanner.ScanFolder(m_params.RootID, QString());
    } catch (...) {
        ReportException(kTagWalk);
    }
}

} // namespace quorbis

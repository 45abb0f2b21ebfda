#pragma once
// The criteria of one search and the state its worker shares with whoever started
// it (the search window, qrb, the tests).

#include "entry/QORBFile.h"
#include "shell/RunControl.h"
#include "shell/ShrUtils.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace quorbis {

class TQORBDatabase;

// Called on the worker thread for every hit, fully loaded; the receiver takes the
// record over. The worker waits until the call returns, so the receiver may use the
// catalogue inside it (qrb prints the hit; the window reads its folder path and
// posts both to its own thread). The engine keeps no list of hits: nobody else ever
// reads a container the worker grows.
using SearchReceiver = std::function<void(FilePtr hit)>;

// A receiver that appends every hit to list (which must outlive the search and is
// not read before it has ended).
SearchReceiver CollectInto(TQORBFileList &list);

// Attachment kinds a search may ask for.
enum SearchAttach : std::int32_t {
    saAny = 0,
    saNone = 1,
    saSound = 2,
    saImage = 3,
    saText = 4,
};

struct TSearchingParams {
    TQORBDatabase *Database = nullptr; // the open catalogue the search reads
    // The search's control: Cancel or the hit limit stops it; it shows the entries
    // looked at. A search nobody else controls uses its own.
    RunControl OwnControl;
    RunControl *Control = &OwnControl;
    std::int32_t FolderID = 0;
    SearchReceiver Receiver;           // empty: hits are only counted
    std::atomic<std::uint32_t> Found{0}; // written by the worker only
    QStringList IncludeMasks;          // empty: every name passes
    QStringList ExcludeMasks;          // empty: no name is excluded
    std::int32_t FileSize = 0;         // 0 no size filter, 1 filter in KB
    std::int32_t FileSizeFrom = 0;     // KB; 0 or less = no bound
    std::int32_t FileSizeUpto = 0;
    std::int32_t FileDate = 0;         // 0 none, 1 created, 2 modified, 3 accessed
    DateTime FileDateFrom = 0;        // 0 or less = no bound
    DateTime FileDateUpto = 0;
    bool ScanSubfolders = true;
    std::int32_t AttachType = saAny;
    QString Content;                   // as typed, not trimmed
    bool ContentGiven = false;         // Content is not blank
    bool WholeWord = false;
    bool MatchCase = false;
    std::uint32_t SearchLimit = 500;
    // The notes of a content hit, each with %1 for the excerpt (from the language file).
    QString NoteComment;
    QString NoteProperties;
    QString NoteAttach;

    bool Stopped() const { return Control->StopRequested(); }
    // One more entry looked at, shown as path.
    void CountEntry(const QString &path) { Control->Advance(path); }
    std::int64_t Scanned() const { return Control->Read().Counter; }
};

} // namespace quorbis

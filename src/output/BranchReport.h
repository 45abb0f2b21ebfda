#pragma once
// A report's table read from the catalogue: a folder's own entries, or with its
// subfolders every entry below it in tree order, archive members included (each
// folder or archive before what it holds, a folder's entries in the Files list's
// first order) with the path of the folder each one is in. Exact values are for programs that read the XML and text reports:
// sizes in bytes and dates as ISO 8601 (local time), no rounding, nothing localised.

#include "catalogue/QORBDatabase.h"
#include "output/ReportWriter.h"
#include "shell/RunControl.h"

#include <cstdint>

namespace quorbis {

struct ReportScope {
    bool subfolders = false; // every entry below, with a Path column first
    bool exactValues = false;
    bool health = false; // a Verified column last: each volume's last verification
};

// The captions of the Path and Verified columns.
QString ReportPathCaption();
QString ReportHealthCaption();
// captions: one per column of FilesListColumns. Stops between entries when control's
// stop is asked for (the table then holds what was read).
ReportTable ReadReportTable(TQORBDatabase &catalogue, std::int32_t folderId, const ReportScope &scope,
                            const QStringList &captions, RunControl *control = nullptr);
// A stored date-time as ISO 8601 without zone; "" for a date not known.
QString ExactDateText(DateTime value);

} // namespace quorbis

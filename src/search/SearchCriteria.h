#pragma once
// The criteria of a search as the search window's fields hold them, and the step
// that turns them into the record the worker reads.

#include "search/SearchingParams.h"

#include <QString>
#include <cstdint>

namespace quorbis {

class TQORBDatabase;
class TQORBFileList;

struct SearchCriteria {
    QString Include = QStringLiteral("*.*"); // mask field as typed
    QString Exclude;
    bool ScanSubfolders = true;
    std::int32_t FileDate = 0;  // 0 none, 1 created, 2 modified, 3 accessed
    DateTime DateFrom = -1;    // an empty date field holds a negative value
    DateTime DateUpto = -1;
    std::int32_t FileSize = 0;  // 0 none, 1 size filter
    double SizeFrom = 0;        // KB, as the number fields hold them
    double SizeUpto = 0;
    std::int32_t Attach = saAny;
    QString Content;            // as typed
    bool MatchCase = false;
    bool WholeWord = false;
    double Limit = 500;         // hits after which the search stops
    bool Accumulate = false;    // the window keeps its earlier hits
};

// The include field as the scanner prepares it ("abc" -> "abc*", "*" and "*.*" ->
// no filter), then both mask fields split by the scanner's list rule.
void PrepareSearchMasks(const SearchCriteria &criteria, TSearchingParams &params);

// Fills params for a search of folderId: masks, bounds rounded, kinds outside their
// range as 0, the hit count cleared, the hit notes from the language
// file. The receiver is left to the caller.
void FillSearchingParams(const SearchCriteria &criteria, TQORBDatabase &database,
                         std::int32_t folderId, TSearchingParams &params);

} // namespace quorbis

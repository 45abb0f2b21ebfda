#pragma once
// One line that names every criterion narrowing a search beyond its name masks and
// folder (dates, sizes, attachment, content, limit, accumulation), so that a filter
// left from an earlier search is seen before the next one runs.

#include "search/SearchCriteria.h"

#include <QString>

namespace quorbis {

// In the interface language; says so when nothing else is set.
QString CriteriaSummary(const SearchCriteria &criteria);
// Whether anything beyond the masks, the folder and subfolders is set.
bool HasNarrowingCriteria(const SearchCriteria &criteria);
// The criteria with everything but the masks and subfolders back at their defaults.
SearchCriteria WithDefaultFilters(const SearchCriteria &criteria);

} // namespace quorbis

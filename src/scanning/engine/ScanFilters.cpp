#include "scanning/engine/ScanFilters.h"

#include <cmath>

namespace quorbis {

namespace {

bool PassesSize(const TScanningParams &params, std::int64_t size)
{
    constexpr std::int64_t kKB = 1024;
    if (params.SizeMode <= 0)
        return true;
    if (params.SizeFrom > 0 && size < params.SizeFrom * kKB)
        return false;
    return params.SizeUpto <= 0 || size <= params.SizeUpto * kKB;
}

DateTime FilteredDate(const TScanningParams &params, const DiskEntry &entry)
{
    switch (params.DateMode) {
    case 1:
        return entry.Created;
    case 2:
        return entry.Modified;
    default:
        return entry.Accessed;
    }
}

// The lower bound counts from the start of its day, the upper one up to the end of
// its day's fraction: an upper bound at midnight ends with that midnight.
bool PassesDate(const TScanningParams &params, const DiskEntry &entry)
{
    if (params.DateMode < 1 || params.DateMode > 3)
        return true;
    const DateTime date = FilteredDate(params, entry);
    if (params.DateFrom > 0 && std::floor(params.DateFrom) > date)
        return false;
    return params.DateUpto <= 0 || std::ceil(params.DateUpto) >= date;
}

} // namespace

bool PassesScanFilters(const TScanningParams &params, const QString &name,
                       const DiskEntry &entry)
{
    if (!params.IncludeMasks.isEmpty() && !MatchesMasks(name, params.IncludeMasks))
        return false;
    if (!params.ExcludeMasks.isEmpty() && MatchesMasks(name, params.ExcludeMasks))
        return false;
    return PassesSize(params, entry.Size) && PassesDate(params, entry);
}

} // namespace quorbis

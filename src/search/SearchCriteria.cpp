/*
 * Turns the values of the search fields into the parameters the search reads, bringing each into a
 * range the later tests can rely on. Nothing is rejected: unknown kinds become 0 and numbers are
 * clamped.
 */
#include "search/SearchCriteria.h"

#include "scanning/engine/MaskList.h"
#include "shell/Languager.h"

#include <cmath>
#include <limits>

namespace quorbis {

namespace {

// With last 3, a kind of 3 stays and 4 or -1 becomes 0, which means no filter.
std::int32_t KindOrZero(std::int32_t kind, std::int32_t last)
{
    return kind >= 0 && kind <= last ? kind : 0;
}

std::int32_t Rounded(double value)
{
    // Clamped before rounding, as a long may have only 32 bits: 3e9 becomes 2147483647.
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::lround(std::clamp(value, -kMax, kMax)));
}

} // namespace

void PrepareSearchMasks(const SearchCriteria &criteria, TSearchingParams &params)
{
    // Only the include field is normalised; an exclude mask gets no star added.
    params.IncludeMasks = SplitMaskList(NormaliseIncludeMasks(criteria.Include));
    params.ExcludeMasks = SplitMaskList(criteria.Exclude);
}

void FillSearchingParams(const SearchCriteria &criteria, TQORBDatabase &database,
                         std::int32_t folderId, TSearchingParams &params)
{
    PrepareSearchMasks(criteria, params);
    params.Database = &database;
    params.FolderID = folderId;
    params.Found = 0;
    params.FileSize = KindOrZero(criteria.FileSize, 1);
    params.FileSizeFrom = Rounded(criteria.SizeFrom);
    params.FileSizeUpto = Rounded(criteria.SizeUpto);
    params.FileDate = KindOrZero(criteria.FileDate, 3);
    params.FileDateFrom = criteria.DateFrom;
    params.FileDateUpto = criteria.DateUpto;
    params.ScanSubfolders = criteria.ScanSubfolders;
    params.WholeWord = criteria.WholeWord;
    params.MatchCase = criteria.MatchCase;
    params.Content = criteria.Content;
    // Blanks alone do not count as content, but Content itself keeps its outer blanks and is
    // searched with them.
    params.ContentGiven = !criteria.Content.trimmed().isEmpty();
    params.AttachType = KindOrZero(criteria.Attach, saText);
    // A limit of 0.2 rounds to 0 and is raised to 1.
    params.SearchLimit = static_cast<std::uint32_t>(std::max(1, Rounded(criteria.Limit)));
    const TLanguager &languager = TLanguager::Instance();
    params.NoteComment = languager.GetText(QStringLiteral("msgFoundComment"));
    params.NoteProperties = languager.GetText(QStringLiteral("msgFoundProperties"));
    params.NoteAttach = languager.GetText(QStringLiteral("msgFoundAttach"));
}

} // namespace quorbis

/*
 * Turns a set of search criteria into one line of text, with each phrase taken from the language
 * file. CriteriaSummary lists the parts in a fixed order, and HasNarrowingCriteria decides first
 * whether there is anything to list. The functions keep no state; kDefaults is the untouched
 * record that the limit is measured against.
 */
#include "search/gui/CriteriaSummary.h"

#include "shell/Languager.h"
#include "shell/ShrUtils.h"
#include "shell/gui/FormHelpers.h"

#include <QLocale>
#include <cmath>

namespace quorbis {

namespace {

// The value of a date bound, or an ellipsis for an open one.
QString BoundText(DateTime value)
{
    if (value <= 0)
        return QStringLiteral("…");
    return QLocale().toString(DateTimeToQDateTime(value).date(), QLocale::ShortFormat);
}

QString LineOf(const char *key, int index)
{
    const QStringList lines = TLanguager::Instance().GetLines(QString::fromLatin1(key));
    // A number with no line in the language file is shown as itself: index 7 in a list of four
    // lines gives "7".
    return index >= 0 && index < lines.size() ? lines.at(index) : QString::number(index);
}

const SearchCriteria kDefaults;

} // namespace

SearchCriteria WithDefaultFilters(const SearchCriteria &criteria)
{
    // Starting from a fresh record resets whatever is not carried over by name, so a field added
    // to SearchCriteria is reset without a change here.
    SearchCriteria reset;
    reset.Include = criteria.Include;
    reset.Exclude = criteria.Exclude;
    reset.ScanSubfolders = criteria.ScanSubfolders;
    return reset;
}

bool HasNarrowingCriteria(const SearchCriteria &criteria)
{
    return criteria.FileDate != 0 || criteria.FileSize != 0 || criteria.Attach != saAny
           || !criteria.Content.trimmed().isEmpty() || std::lround(criteria.Limit) != std::lround(kDefaults.Limit)
           || criteria.Accumulate;
}

QString CriteriaSummary(const SearchCriteria &criteria)
{
    // The conditions below repeat those of HasNarrowingCriteria. A criterion added to one must be
    // added to the other, or the line is empty or denies a filter that is set.
    if (!HasNarrowingCriteria(criteria))
        return Text("msgSearchSetNone");
    QStringList parts;
    // FileDate counts from 1 and the lines from 0, so 2 picks the line at index 1.
    if (criteria.FileDate != 0)
        parts << Text("msgSearchSetDate").arg(LineOf("msgSearchDateKinds", criteria.FileDate - 1),
                                              BoundText(criteria.DateFrom), BoundText(criteria.DateUpto));
    if (criteria.FileSize != 0)
        parts << Text("msgSearchSetSize").arg(std::lround(criteria.SizeFrom)).arg(std::lround(criteria.SizeUpto));
    if (criteria.Attach != saAny)
        parts << LineOf("lstFileAttach", criteria.Attach);
    if (!criteria.Content.trimmed().isEmpty()) {
        QString content = Text("msgSearchSetContent").arg(criteria.Content);
        // These two only qualify the content, so without content they are neither named nor
        // counted as narrowing.
        if (criteria.MatchCase)
            content += QStringLiteral(", ") + Text("msgSearchSetMatchCase");
        if (criteria.WholeWord)
            content += QStringLiteral(", ") + Text("msgSearchSetWholeWord");
        parts << content;
    }
    if (std::lround(criteria.Limit) != std::lround(kDefaults.Limit))
        parts << Text("msgSearchSetLimit").arg(std::lround(criteria.Limit));
    if (criteria.Accumulate)
        parts << Text("msgSearchSetAccumulate");
    return Text("msgSearchSet").arg(parts.join(QStringLiteral("; ")));
}

} // namespace quorbis

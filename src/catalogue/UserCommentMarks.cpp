/*
 * Stores, as named values, which entries have a comment written by the user, one value per entry.
 * For a volume without such marks it stores one number instead, the last entry ID given out when
 * MarkUnknownUpToNow ran. Both kinds are written through the database object; reading that ID
 * needs its context and a statement run in the context's transaction.
 */
#include "catalogue/UserCommentMarks.h"

#include "catalogue/MarkedValueIds.h"
#include "catalogue/QORBContext.h"
#include "catalogue/EngineStatement.h"
#include "shell/ErrorReport.h"

namespace quorbis {

namespace {

const char kTagReadAllOpen[] = "{B3E71C28-4D95-4A06-8F2B-6C1D09E5A7F3}";
const char kTagLastIdPrepare[] = "{2A9C5E71-B4D8-4F06-93E2-7D1B6A0C58F4}";
const char kTagLastIdExecute[] = "{E7F1046B-3A2C-4D95-B8E7-0C5D92A1F36B}";
const char kTagLastIdFetch[] = "{94B3D2A8-61E5-4C7F-A0D9-3E8F27B5C14A}";

const QString kPrefix = QStringLiteral("Comment.");
const QString kMarked = QStringLiteral("user");
// An increment of 0 reads the generator without advancing it.
const char kLastIdSql[] = "SELECT GEN_ID(GEN_ENTRIES_ID, 0) FROM RDB$DATABASE";

// "Comment." and ten digits fit TBL_SYSTEM's 20-character ID.
QString MarkName(std::int32_t id)
{
    return kPrefix + QString::number(id);
}

// "Comments." and ten digits fit as well.
QString UnknownName(std::int32_t rootId)
{
    // The "s" keeps "Comments.7" from starting with the "Comment." prefix that ReadAll looks for.
    return QStringLiteral("Comments.%1").arg(rootId);
}

std::int64_t LastEntryId(TQORBContext &context)
{
    EngineStatement read;
    if (!read.Prepare(context.Database(), context.Transaction(), kLastIdSql, kTagLastIdPrepare)
        || !read.Execute(context.Transaction(), kTagLastIdExecute) || !read.Fetch(kTagLastIdFetch))
        return 0;
    const std::int64_t last = read.Int64(0);
    read.CloseCursor();
    return last;
}

} // namespace

void UserCommentMarks::Mark(TQORBDatabase &database, std::int32_t id)
{
    if (!IsMarked(database, id))
        database.WriteValue(MarkName(id), nullptr, kMarked);
}

bool UserCommentMarks::IsMarked(TQORBDatabase &database, std::int32_t id)
{
    return database.ReadValue(MarkName(id)) == kMarked;
}

std::unordered_set<std::int32_t> UserCommentMarks::ReadAll(TQORBDatabase &database)
{
    const std::vector<std::int32_t> ids = ReadMarkedValueIds(database, kPrefix, kMarked);
    return {ids.begin(), ids.end()};
}

void UserCommentMarks::MarkUnknownUpToNow(TQORBDatabase &database, std::int32_t rootId)
{
    TQORBContext *context = database.Context();
    // A bound already stored stays, so entries added later are not taken in by a second call.
    if (!CheckConsistency(context != nullptr, kTagReadAllOpen) || UnknownUpTo(database, rootId) != 0)
        return;
    database.WriteValue(UnknownName(rootId), nullptr, QString::number(LastEntryId(*context)));
}

std::int32_t UserCommentMarks::UnknownUpTo(TQORBDatabase &database, std::int32_t rootId)
{
    // toInt turns text that is no number, the empty string included, into 0, which means none.
    return database.ReadValue(UnknownName(rootId)).toInt();
}

} // namespace quorbis

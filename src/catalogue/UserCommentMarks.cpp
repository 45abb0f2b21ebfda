#include "catalogue/UserCommentMarks.h"

namespace quorbis {

namespace {

// "Comment." and ten digits fit TBL_SYSTEM's 20-character ID.
QString MarkName(std::int32_t id)
{
    return QStringLiteral("Comment.%1").arg(id);
}

const QString kMarked = QStringLiteral("user");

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

} // namespace quorbis

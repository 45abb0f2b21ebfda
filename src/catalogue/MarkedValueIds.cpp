/*
 * Handles the values that tie a mark to an entry through the number at the end of their name, with
 * one statement for the whole set. Both functions work in the context's running transaction and
 * leave the commit to others. A read that cannot be prepared or executed gives an empty list, the
 * same as no marks.
 */
#include "catalogue/MarkedValueIds.h"

#include "catalogue/QORBContext.h"
#include "catalogue/EngineStatement.h"
#include "shell/ErrorReport.h"

namespace quorbis {

namespace {

const char kTagOpen[] = "{B3E71C28-4D95-4A06-8F2B-6C1D09E5A7F3}";
const char kTagPrepare[] = "{5F28D4A1-97C3-4E6B-B015-E83A6D2C94F7}";
const char kTagExecute[] = "{C9A46E12-0B7D-4F38-A5E1-2D94B6F8C031}";
const char kTagFetch[] = "{71D05B93-E6A2-4C84-9F3E-A58C1B7D2E46}";

// STARTING WITH has no wildcards and minds case, so a % or _ in the prefix stands for itself.
const char kSql[] = "SELECT ID FROM TBL_SYSTEM WHERE ID STARTING WITH ? AND ValueStr = ?";
const char kTagDropPrepare[] = "{2E8B6F14-C3A9-4D57-B016-9F4A7E2C5D83}";
const char kTagDropExecute[] = "{A64C1D97-5B2E-4F08-8C73-D1E9F3B6A240}";

// Compared as text, so that a name whose tail is no number matches nothing.
QByteArray DropSql(qsizetype prefixLength)
{
    // SUBSTRING counts from 1: "Health." has 7 characters, so the tail of "Health.12" starts at 8.
    // The QString length fits the engine's count for an ASCII prefix.
    return "DELETE FROM TBL_SYSTEM S WHERE S.ID STARTING WITH ? AND NOT EXISTS (SELECT 1 FROM TBL_ENTRIES E "
           "WHERE CAST(E.ID AS VARCHAR(20)) = SUBSTRING(S.ID FROM " + QByteArray::number(prefixLength + 1) + "))";
}

} // namespace

std::vector<std::int32_t> ReadMarkedValueIds(TQORBDatabase &database, const QString &prefix, const QString &value)
{
    std::vector<std::int32_t> ids;
    TQORBContext *context = database.Context();
    if (!CheckConsistency(context != nullptr, kTagOpen))
        return ids;
    EngineStatement read;
    if (!read.Prepare(context->Database(), context->Transaction(), kSql, kTagPrepare))
        return ids;
    read.SetText(0, prefix.toUtf8());
    read.SetText(1, value.toUtf8());
    if (!read.Execute(context->Transaction(), kTagExecute))
        return ids;
    while (read.Fetch(kTagFetch)) {
        bool isNumber = false;
        // An empty tail, other text or a number beyond 32 bits clears isNumber, and the row is
        // passed over.
        const std::int32_t id = QString::fromUtf8(read.Text(0)).mid(prefix.size()).toInt(&isNumber);
        if (isNumber)
            ids.push_back(id);
    }
    return ids;
}

// A tail that matches no entry is enough for deletion, number or not, so the prefix must not also
// begin the names of unrelated values.
void DropValuesOfGoneEntries(TQORBDatabase &database, const QString &prefix)
{
    TQORBContext *context = database.Context();
    if (!CheckConsistency(context != nullptr, kTagOpen))
        return;
    EngineStatement drop;
    const QByteArray sql = DropSql(prefix.size());
    if (!drop.Prepare(context->Database(), context->Transaction(), sql.constData(), kTagDropPrepare))
        return;
    drop.SetText(0, prefix.toUtf8());
    drop.Execute(context->Transaction(), kTagDropExecute);
}

} // namespace quorbis

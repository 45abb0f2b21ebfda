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

const char kSql[] = "SELECT ID FROM TBL_SYSTEM WHERE ID STARTING WITH ? AND ValueStr = ?";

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
        const std::int32_t id = QString::fromUtf8(read.Text(0)).mid(prefix.size()).toInt(&isNumber);
        if (isNumber)
            ids.push_back(id);
    }
    return ids;
}

} // namespace quorbis

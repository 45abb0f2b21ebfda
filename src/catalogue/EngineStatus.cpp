#include "catalogue/EngineStatus.h"

#include "shell/ErrorReport.h"

namespace quorbis {

long EngineStatus::SqlCode() const
{
    return Failed() ? static_cast<long>(isc_sqlcode(m_vector)) : 0;
}

QString EngineStatus::Messages() const
{
    QString text;
    const ISC_STATUS *cursor = m_vector;
    char line[1024];
    while (fb_interpret(line, sizeof line, &cursor) > 0)
        text += QString::fromUtf8(line) + QStringLiteral("\r\n");
    return text;
}

QString EngineStatus::ReportText() const
{
    return QStringLiteral("Fatal database error %1 - \"%2\"").arg(SqlCode()).arg(Messages());
}

bool CheckStatus(const EngineStatus &status, const char *tag)
{
    if (!status.Failed())
        return true;
    ReportError(status.ReportText(), tag);
    return false;
}

} // namespace quorbis

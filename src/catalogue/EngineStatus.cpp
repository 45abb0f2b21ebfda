/*
 * Turns the status vector of an engine call into an SQL code, readable text and a report.
 * CheckStatus ties these together: it passes a success through and has a failure logged or
 * reported, with lost connections told apart first.
 */
#include "catalogue/EngineStatus.h"

#include "catalogue/ServerFailure.h"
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
    // Each call moves cursor on to the next message and returns 0 after the last. Only the local
    // cursor moves, so the messages can be read again.
    while (fb_interpret(line, sizeof line, &cursor) > 0)
        text += QString::fromUtf8(line) + QStringLiteral("\r\n");
    return text;
}

QString EngineStatus::ReportText() const
{
    // The one failure a user of a server catalogue meets without a fault of the
    // program: said plainly, with the engine's words after it.
    if (ClassifyServerFailure(*this) == ServerFailure::ConnectionLost)
        return QStringLiteral("The connection to the catalogue's server was lost; what was saved before is kept. (%1)")
            .arg(Messages().trimmed().replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
    return QStringLiteral("Fatal database error %1 - \"%2\"").arg(SqlCode()).arg(Messages());
}

bool CheckStatus(const EngineStatus &status, const char *tag)
{
    if (!status.Failed())
        return true;
    if (ClassifyServerFailure(status) == ServerFailure::ConnectionLost) {
        // A loss is noted each time; ConnectionLossesToldHere only decides whether it is merely
        // logged here or reported like other failures.
        NoteConnectionLoss();
        if (ConnectionLossesToldHere()) {
            LogError(status.ReportText(), tag);
            return false;
        }
    }
    ReportError(status.ReportText(), tag);
    return false;
}

} // namespace quorbis

#include "catalogue/ServerValidation.h"

#include "catalogue/EngineService.h"

#include <algorithm>

namespace quorbis {

namespace {

// How long the validation waits for a table another client is writing (seconds).
constexpr std::uint32_t kLockTimeout = 10;

} // namespace

ValidationResult ValidateOnServer(const CatalogueAddress &address, const ServerLogin &login)
{
    ValidationResult result;
    EngineService service((address.Server() + QStringLiteral(":service_mgr")).toUtf8(), login.user.toUtf8(),
                          login.password.toUtf8());
    ParameterBuffer action;
    action.Byte(isc_action_svc_validate);
    action.Text2(isc_spb_dbname, address.Path().toUtf8());
    action.Number(isc_spb_val_lock_timeout, kLockTimeout);
    QStringList errors;
    QStringList lines;
    bool finished = false;
    QString failure = service.Failure();
    if (failure.isEmpty()) {
        // One line per relation and index ("Relation 128 (TBL_ENTRIES) is ok", or
        // "... : 2 ERRORS found"), then "Validation finished".
        failure = service.Run(action, [&](const QString &line) {
            lines << line.simplified();
            if (line.contains(QStringLiteral("Validation finished")))
                finished = true;
            else if (line.contains(QStringLiteral("error"), Qt::CaseInsensitive))
                errors << line.simplified();
        });
    }
    if (!failure.isEmpty() || !finished) {
        result.outcome = ValidationResult::Outcome::Refused;
        // The engine's last words tell why it gave no count.
        result.report << (failure.isEmpty() ? QStringLiteral("the server's validation gave no result: %1")
                                                  .arg(lines.mid(std::max<qsizetype>(0, lines.size() - 3)).join(QLatin1Char(' ')))
                                            : failure);
        return result;
    }
    result.outcome = errors.isEmpty() ? ValidationResult::Outcome::Sound : ValidationResult::Outcome::Damaged;
    result.report = errors;
    return result;
}

} // namespace quorbis

/*
 * Rebuilds a catalogue in steps that must run in this order: a backup of the source into a file, a
 * restore of that file into a new database, and the insertion of the tree's top row into the
 * result. The first two go through EngineService with one action buffer each, the third attaches
 * the new database directly. The first step to fail ends the run, and its text, prefixed with what
 * went wrong, comes back in the result.
 */
#include "catalogue/EngineRebuild.h"

#include "catalogue/EngineService.h"
#include "catalogue/EngineStatus.h"

namespace quorbis {

namespace {

// The services manager of the embedded engine: the same code as the server's
// backup and restore tools, run inside this process.
constexpr char kServiceManager[] = "service_mgr";

} // namespace

QString RestoreTopRow(const QByteArray &target, const QByteArray &user, const QByteArray &password)
{
    ParameterBuffer dpb;
    dpb.Byte(isc_dpb_version1);
    dpb.Text1(isc_dpb_user_name, user);
    dpb.Text1(isc_dpb_password, password);
    EngineStatus status;
    isc_db_handle database = 0;
    isc_attach_database(status.Vector(), 0, target.constData(), &database, static_cast<short>(dpb.Size()),
                        dpb.Data());
    if (status.Failed())
        return status.Messages().simplified();
    isc_tr_handle transaction = 0;
    isc_start_transaction(status.Vector(), &transaction, 1, &database, 0, nullptr);
    // RDB$DATABASE has exactly one row, so the SELECT yields a single 0, 0 when ID 0 is missing
    // and nothing when it is there. Running this on a complete catalogue therefore changes
    // nothing.
    const char sql[] = "INSERT INTO TBL_ENTRIES (ID, ParentID) SELECT 0, 0 FROM RDB$DATABASE "
                       "WHERE NOT EXISTS (SELECT 1 FROM TBL_ENTRIES WHERE ID = 0)";
    if (!status.Failed())
        isc_dsql_execute_immediate(status.Vector(), &database, &transaction, 0, sql, 3, nullptr);
    if (!status.Failed())
        isc_commit_transaction(status.Vector(), &transaction);
    // Taken before the clean-up below, whose calls write to a status of their own and so cannot
    // replace the failure to be returned.
    const QString failure = status.Failed() ? status.Messages().simplified() : QString();
    EngineStatus ended;
    // A successful commit sets the handle to 0, so this runs only when the insert or the commit
    // failed.
    if (transaction)
        isc_rollback_transaction(ended.Vector(), &transaction);
    isc_detach_database(ended.Vector(), &database);
    return failure;
}

EngineRebuildResult RebuildThroughBackup(const QByteArray &source, const QByteArray &backupFile,
                                         const QByteArray &target, const QByteArray &user,
                                         const QByteArray &password)
{
    EngineRebuildResult result;
    {
        // The inner scope detaches the backup's service before the restore attaches its own.
        EngineService service(kServiceManager, user, password);
        ParameterBuffer backup;
        backup.Byte(isc_action_svc_backup);
        backup.Text2(isc_spb_dbname, source);
        backup.Text2(isc_spb_bkp_file, backupFile);
        // What a damaged file needs: pages with wrong checksums read anyway, no
        // garbage collection writing into it, transactions in limbo passed over.
        backup.Number(isc_spb_options, isc_spb_bkp_ignore_checksums | isc_spb_bkp_ignore_limbo
                                           | isc_spb_bkp_no_garbage_collect);
        backup.Byte(isc_spb_verbose);
        result.failure = service.Failure();
        if (result.failure.isEmpty())
            result.failure = service.Run(backup);
        if (!result.failure.isEmpty()) {
            result.failure = QStringLiteral("the engine's backup failed: %1").arg(result.failure);
            return result;
        }
    }
    EngineService service(kServiceManager, user, password);
    ParameterBuffer restore;
    restore.Byte(isc_action_svc_restore);
    restore.Text2(isc_spb_bkp_file, backupFile);
    restore.Text2(isc_spb_dbname, target);
    // Creates only: the engine refuses a target that already exists instead of replacing it.
    restore.Number(isc_spb_options, isc_spb_res_create);
    restore.Byte(isc_spb_verbose);
    result.failure = service.Failure();
    if (result.failure.isEmpty())
        result.failure = service.Run(restore);
    if (!result.failure.isEmpty()) {
        result.failure = QStringLiteral("the engine's restore failed: %1").arg(result.failure);
        return result;
    }
    result.failure = RestoreTopRow(target, user, password);
    if (!result.failure.isEmpty()) {
        result.failure = QStringLiteral("the rebuilt file could not be completed: %1").arg(result.failure);
        return result;
    }
    // Set only after the top row is in place, so a target that was restored but not completed is
    // not reported as done.
    result.ok = true;
    return result;
}

} // namespace quorbis

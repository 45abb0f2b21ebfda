#include "catalogue/EngineRebuild.h"

#include "catalogue/EngineStatus.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace quorbis {

namespace {

// The services manager of the embedded engine: the same code as the server's
// backup and restore tools, run inside this process.
constexpr char kServiceManager[] = "service_mgr";

// A parameter buffer of the engine's: an attach's, a service's or an action's.
class ParameterBuffer {
public:
    void Byte(char value) { m_bytes.push_back(value); }
    void Text1(char item, const QByteArray &text) // one-byte length (attach)
    {
        const auto size = static_cast<std::size_t>(std::min<qsizetype>(text.size(), 255));
        Byte(item);
        Byte(static_cast<char>(size));
        m_bytes.append(text.constData(), size);
    }
    void Text2(char item, const QByteArray &text) // two-byte length (actions)
    {
        Byte(item);
        Byte(static_cast<char>(text.size() & 0xFF));
        Byte(static_cast<char>((text.size() >> 8) & 0xFF));
        m_bytes.append(text.constData(), static_cast<std::size_t>(text.size()));
    }
    void Number(char item, std::uint32_t value)
    {
        Byte(item);
        for (int i = 0; i < 4; ++i)
            Byte(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
    unsigned short Size() const { return static_cast<unsigned short>(m_bytes.size()); }
    const char *Data() const { return m_bytes.data(); }

private:
    std::string m_bytes;
};

// An attachment to the services manager, detached when the object goes.
class Service {
public:
    Service(const QByteArray &user, const QByteArray &password)
    {
        ParameterBuffer spb;
        spb.Byte(isc_spb_version);
        spb.Byte(isc_spb_current_version);
        spb.Text1(isc_spb_user_name, user);
        spb.Text1(isc_spb_password, password);
        isc_service_attach(m_status.Vector(), 0, kServiceManager, &m_handle, spb.Size(), spb.Data());
    }
    ~Service()
    {
        if (m_handle) {
            EngineStatus ignored;
            isc_service_detach(ignored.Vector(), &m_handle);
        }
    }
    Service(const Service &) = delete;
    Service &operator=(const Service &) = delete;

    QString Failure() const { return m_status.Failed() ? m_status.Messages().simplified() : QString(); }

    // Starts the action and waits for its end, reading its output; "" when it succeeded.
    QString Run(const ParameterBuffer &action)
    {
        if (!m_handle)
            return Failure();
        isc_service_start(m_status.Vector(), &m_handle, nullptr, action.Size(), action.Data());
        if (m_status.Failed())
            return Failure();
        const char wanted[] = {isc_info_svc_line};
        for (;;) {
            char answer[4096] = {};
            isc_service_query(m_status.Vector(), &m_handle, nullptr, 0, nullptr, sizeof wanted, wanted,
                              sizeof answer, answer);
            if (m_status.Failed())
                return Failure();
            // The action has ended when its output is used up: an empty line.
            if (answer[0] != isc_info_svc_line || isc_vax_integer(answer + 1, 2) == 0)
                return QString();
        }
    }

private:
    EngineStatus m_status;
    isc_svc_handle m_handle = 0;
};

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
    const char sql[] = "INSERT INTO TBL_ENTRIES (ID, ParentID) SELECT 0, 0 FROM RDB$DATABASE "
                       "WHERE NOT EXISTS (SELECT 1 FROM TBL_ENTRIES WHERE ID = 0)";
    if (!status.Failed())
        isc_dsql_execute_immediate(status.Vector(), &database, &transaction, 0, sql, 3, nullptr);
    if (!status.Failed())
        isc_commit_transaction(status.Vector(), &transaction);
    const QString failure = status.Failed() ? status.Messages().simplified() : QString();
    EngineStatus ended;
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
        Service service(user, password);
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
    Service service(user, password);
    ParameterBuffer restore;
    restore.Byte(isc_action_svc_restore);
    restore.Text2(isc_spb_bkp_file, backupFile);
    restore.Text2(isc_spb_dbname, target);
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
    result.ok = true;
    return result;
}

} // namespace quorbis

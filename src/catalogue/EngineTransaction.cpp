/*
 * Runs one transaction at a time on an attachment, and SQL text inside it without a prepared
 * statement. m_handle carries the state: Start sets it, Commit clears it, and 0 means that no
 * transaction is open. Failed calls go through CheckStatus with a tag and show in the return
 * value.
 */
#include "catalogue/EngineTransaction.h"

#include "shell/ErrorReport.h"

#include "catalogue/SqlDescriptor.h"

namespace quorbis {

namespace {
const char kTagCommitOnDestroy[] = "{0D1C57AB-0FEA-4C6A-AB7C-B1EAA6D5D300}";
const char kTagTransactionInfo[] = "{117187A9-92DE-4D05-B1A2-0ABAA03CA366}";
} // namespace

// Commits what is still open rather than rolling it back; after an explicit Commit the handle is 0
// and nothing happens.
EngineTransaction::~EngineTransaction() noexcept
{
    Reported(kTagCommitOnDestroy, [this] {
        Commit(kTagCommitOnDestroy);
    });
}

bool EngineTransaction::Start(const char *tag, bool readOnly)
{
    // The engine's defaults (concurrency, wait) with the read-only switch.
    static const char kReadOnly[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency,
                                     isc_tpb_wait};
    EngineStatus status;
    // The engine starts a transaction only on a handle that is 0.
    m_handle = 0;
    isc_start_transaction(status.Vector(), &m_handle, 1, m_database,
                          readOnly ? static_cast<unsigned short>(sizeof kReadOnly) : 0,
                          readOnly ? kReadOnly : nullptr);
    if (!CheckStatus(status, tag))
        m_handle = 0;
    return m_handle != 0;
}

bool EngineTransaction::Commit(const char *tag)
{
    if (m_handle == 0)
        return true;
    EngineStatus status;
    isc_commit_transaction(status.Vector(), &m_handle);
    // Cleared after a failed commit too, so the destructor does not repeat it.
    m_handle = 0;
    return CheckStatus(status, tag);
}

bool EngineTransaction::ExecuteImmediate(const QByteArray &sql, const char *tag)
{
    EngineStatus status;
    isc_dsql_execute_immediate(status.Vector(), m_database, &m_handle, 0, sql.constData(),
                               SQL_DIALECT_V6, nullptr);
    return CheckStatus(status, tag);
}

// Reads a single number without a cursor, so the query must give one row of one column. The engine
// writes straight into the local count; -1 marks a failure, as 0 is a valid count.
std::int32_t EngineTransaction::ExecuteCount(const QByteArray &sql, const char *tag)
{
    SqlDescriptor output(1);
    ISC_LONG count = 0;
    XSQLVAR &var = output.Var(0);
    var.sqltype = SQL_LONG;
    var.sqllen = sizeof count;
    var.sqlscale = 0;
    var.sqldata = reinterpret_cast<ISC_SCHAR *>(&count);
    var.sqlind = nullptr;
    output.Get()->sqld = 1;
    EngineStatus status;
    isc_dsql_exec_immed2(status.Vector(), m_database, &m_handle, 0, sql.constData(),
                         SQL_DIALECT_V6, nullptr, output.Get());
    return CheckStatus(status, tag) ? count : -1;
}

std::int64_t EngineTransaction::Number()
{
    if (m_handle == 0)
        return 0;
    const char items[] = {isc_info_tra_id, isc_info_end};
    char answer[32] = {};
    EngineStatus status;
    isc_transaction_info(status.Vector(), &m_handle, sizeof items, items, sizeof answer, answer);
    if (!CheckStatus(status, kTagTransactionInfo) || answer[0] != isc_info_tra_id)
        return 0;
    // The answer is the item byte, a two-byte length and the number, low byte first: with length
    // 4, transaction 1000 arrives as E8 03 00 00.
    const short length = static_cast<short>(isc_vax_integer(answer + 1, 2));
    return isc_portable_integer(reinterpret_cast<const ISC_UCHAR *>(answer + 3), length);
}

} // namespace quorbis

#pragma once
// The running transaction of an open catalogue and the statements of the entry
// operations, prepared once for the attachment. The transaction is committed every
// 1000 operations (Tick), on Commit and when the context goes; it is never rolled
// back.

#include "catalogue/EngineStatement.h"
#include "catalogue/EngineTransaction.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace quorbis {

// The entry statements, in the order in which they are prepared.
enum class PreparedSql {
    CreateEntry,
    DeleteEntry,
    ReadChildren,
    MoveEntry,
    ReadEntry,
    WriteEntry,
    ReadChildIDs,
    ReadAttach,
    WriteAttach,
    ReadNotes,
    WriteNotes,
    Count
};

class TQORBContext {
public:
    static constexpr int kOperationsPerCommit = 1000;

    // Starts the transaction and prepares the statements (Prepare). In a read-only
    // context every transaction is read-only: the engine refuses any change.
    explicit TQORBContext(isc_db_handle &database, bool readOnly = false);
    ~TQORBContext() noexcept; // Unprepare: commits and drops the statements
    TQORBContext(const TQORBContext &) = delete;
    TQORBContext &operator=(const TQORBContext &) = delete;

    void Prepare();
    void Unprepare();
    // Commits and starts the next transaction; the counter starts again.
    void Commit();
    // Counts one operation; the one after the 999th commits first and is not counted.
    void Tick();
    int OperationCount() const { return m_operations; }
    bool IsReadOnly() const { return m_readOnly; }
    // The running transaction changes the catalogue: before it commits, the hook
    // runs once inside it (the catalogue's change counter is bumped there).
    void MarkChanged() { m_changed = true; }
    void SetBeforeCommit(std::function<void()> hook) { m_beforeCommit = std::move(hook); }
    // Runs the hook now when the running transaction changed something (Commit and
    // the destructor do; an owner calls it before letting the context go).
    void BeforeCommit();

    isc_db_handle &Database() { CheckOwner(); return *m_database; }
    isc_tr_handle &Transaction() { CheckOwner(); return m_transaction.Handle(); }
    EngineTransaction &RunningTransaction() { CheckOwner(); return m_transaction; }
    EngineStatement &Statement(PreparedSql which);

    // Blobs in the running transaction.
    ISC_QUAD PutBlob(const QByteArray &data);
    QByteArray GetBlob(const ISC_QUAD &id);

    // The calling thread becomes the one that uses the attachment (see TQORBDatabase).
    void Adopt() { m_owner = std::this_thread::get_id(); }

private:
    void StartTransaction();
    // Debug builds stop at once when a thread other than the owner touches the
    // attachment: two threads in one attachment corrupt the engine's state.
    void CheckOwner() const;

    isc_db_handle *m_database;
    bool m_readOnly;
    EngineTransaction m_transaction;
    int m_operations = 0;
    bool m_changed = false;
    std::function<void()> m_beforeCommit;
    std::atomic<std::thread::id> m_owner{std::this_thread::get_id()};
    std::array<EngineStatement, static_cast<std::size_t>(PreparedSql::Count)> m_statements;
};

} // namespace quorbis

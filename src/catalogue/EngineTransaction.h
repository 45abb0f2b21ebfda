#pragma once
// One transaction on an attachment. Catalogue work is never rolled back: the
// transaction ends by Commit, and the destructor commits one still running.

#include "catalogue/EngineStatus.h"

#include <QByteArray>
#include <cstdint>

namespace quorbis {

class EngineTransaction {
public:
    explicit EngineTransaction(isc_db_handle &database) : m_database(&database) {}
    ~EngineTransaction() noexcept;
    EngineTransaction(const EngineTransaction &) = delete;
    EngineTransaction &operator=(const EngineTransaction &) = delete;

    // Starts with the engine's default parameters, or as a read-only transaction in
    // which the engine refuses every change; failures are reported with tag.
    bool Start(const char *tag, bool readOnly = false);
    // False when the engine refused the commit (reported with tag); the transaction
    // is over either way.
    bool Commit(const char *tag);
    bool IsActive() const { return m_handle != 0; }
    isc_tr_handle &Handle() { return m_handle; }

    // Runs one statement at once (dialect 3); false when it failed (reported with tag).
    bool ExecuteImmediate(const QByteArray &sql, const char *tag);
    // Runs a statement whose only output is one integer column (a count); -1 when it
    // failed.
    std::int32_t ExecuteCount(const QByteArray &sql, const char *tag);
    // The engine's number of this transaction, 0 when none is running.
    std::int64_t Number();

private:
    isc_db_handle *m_database;
    isc_tr_handle m_handle = 0;
};

} // namespace quorbis

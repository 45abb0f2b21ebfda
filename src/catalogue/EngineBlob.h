#pragma once
// One blob of the engine, opened for reading or created for writing, closed when
// the object goes. Failing calls are reported with the caller's tags.

#include "catalogue/EngineStatus.h"

#include <QByteArray>
#include <cstdint>

namespace quorbis {

class EngineBlob {
public:
    EngineBlob(isc_db_handle &database, isc_tr_handle &transaction)
        : m_database(&database), m_transaction(&transaction) {}
    ~EngineBlob() noexcept;
    EngineBlob(const EngineBlob &) = delete;
    EngineBlob &operator=(const EngineBlob &) = delete;

    // Writes data as a new blob in segments of at most 65 535 bytes; its id.
    static ISC_QUAD Put(isc_db_handle &database, isc_tr_handle &transaction,
                        const QByteArray &data);
    // The whole blob, sized by its total length first.
    static QByteArray Get(isc_db_handle &database, isc_tr_handle &transaction, const ISC_QUAD &id);

    bool Create();
    bool Open(const ISC_QUAD &id);
    void Write(const QByteArray &data);
    // The total length (blob information item 6); 0 when it cannot be told.
    std::int64_t Length();
    // Reads into buffer until length bytes are read or the blob ends; the count.
    std::int64_t Read(char *buffer, std::int64_t length);
    void Close();
    ISC_QUAD Id() const { return m_id; }

private:
    isc_db_handle *m_database;
    isc_tr_handle *m_transaction;
    isc_blob_handle m_handle = 0;
    ISC_QUAD m_id{};
};

} // namespace quorbis

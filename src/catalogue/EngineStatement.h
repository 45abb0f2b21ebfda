#pragma once
// One prepared statement with typed access to its parameters and to the columns
// of the fetched row. A statement belongs to an attachment and may be executed
// in any transaction of it, any number of times. Every failing call is reported
// with the tag the caller passes, and the caller goes on with what came back.

#include "catalogue/SqlDescriptor.h"
#include "catalogue/EngineStatus.h"
#include "shell/ShrUtils.h"

#include <QByteArray>
#include <cstdint>

namespace quorbis {

class EngineStatement {
public:
    EngineStatement() = default;
    ~EngineStatement() noexcept;
    EngineStatement(const EngineStatement &) = delete;
    EngineStatement &operator=(const EngineStatement &) = delete;

    // Allocates and prepares sql (dialect 3); false when the engine refused it.
    bool Prepare(isc_db_handle &database, isc_tr_handle &transaction, const char *sql,
                 const char *tag);
    // Frees the statement (drop); nothing when none is allocated.
    void Drop();
    bool IsPrepared() const { return m_prepared; }

    // Parameters by position (0 = the first "?"); values are copied.
    void SetLong(int index, std::int32_t value);
    void SetInt64(int index, std::int64_t value);
    void SetTimestamp(int index, DateTime value);
    void SetText(int index, const QByteArray &bytes); // a varying text
    void SetChar(int index, char value);              // one byte of fixed text
    void SetBlob(int index, const ISC_QUAD *blobId);  // nullptr = NULL
    void SetNull(int index);

    // Executes with the parameters set; a query then has its rows ready for Fetch.
    bool Execute(isc_tr_handle &transaction, const char *tag);
    // The next row: true when one came; false at the end or on a failure (the
    // cursor is closed then).
    bool Fetch(const char *tag);
    // Closes the rows of a query before they are all fetched.
    void CloseCursor();

    // Columns of the fetched row, by position.
    int ColumnCount() const;
    bool IsNull(int column) const;
    std::int32_t Long(int column) const;
    std::int64_t Int64(int column) const;
    DateTime Timestamp(int column) const; // 0 when NULL or not a valid date-time
    QByteArray Text(int column) const;     // up to the first NUL; "" when NULL
    char Char(int column) const;           // 0 when NULL
    ISC_QUAD Blob(int column) const;       // only meaningful when not NULL

private:
    bool DescribeInput();
    char *BindInput(int index, short type, std::size_t size);
    const XSQLVAR *Column(int column) const;

    isc_stmt_handle m_handle = 0;
    bool m_prepared = false;
    bool m_cursorOpen = false;
    bool m_isQuery = false;
    SqlDescriptor m_input;
    SqlDescriptor m_output;
};

// An engine timestamp for a date-time (whole seconds) and back (0 when the value
// cannot be represented).
ISC_TIMESTAMP EncodeTimestamp(DateTime value);
DateTime DecodeTimestamp(const ISC_TIMESTAMP &value);

} // namespace quorbis

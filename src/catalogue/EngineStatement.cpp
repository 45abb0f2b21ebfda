/*
 * Runs prepared SQL through the engine's C interface and converts between its XSQLVAR buffers and
 * the program's types. Prepare must come first, as it describes the columns and the parameters;
 * the setters then fill m_input, Execute sends it, each Fetch overwrites m_output with the next
 * row, and the column readers copy values out of that row. The prepared and cursor flags record
 * how far a statement has come. The two timestamp functions at the end serve SetTimestamp and
 * Timestamp.
 */
#include "catalogue/EngineStatement.h"

#include "shell/ErrorReport.h"

#include <QDate>
#include <cmath>
#include <cstring>
#include <ctime>

namespace quorbis {

namespace {

const char kTagDestroy[] = "{D81E4A37-5C2B-4F96-A0D7-2B6E9C3F1A45}";

const char kTagAllocate[] = "{C58D254C-E0C6-4B3A-B033-D216BE5A90F6}";
const char kTagInputRoom[] = "{DD4FEE4F-6D76-4A0B-B4A2-5C3E8A92E727}";
const char kTagOutputRoom[] = "{F16404C1-2A12-4AD2-B89C-DA8D26C88642}";
const char kTagDescribeBind[] = "{0BF5AF23-B636-4580-99C9-8D32FA8558C2}";
const char kTagDrop[] = "{F96DB8D4-FEBB-4F5F-9FE2-2AE847F19204}";
const char kTagCloseCursor[] = "{2F1FC178-B835-4196-BED3-0615674E7E1C}";
const char kTagParameterIndex[] = "{77B4C8A4-BD4C-4C8E-B1A0-43762D72D412}";

// Day 0 of a DateTime, which counts days with the time as the fraction: 2.5 is noon on 1 January
// 1900.
const QDate kEpoch(1899, 12, 30);

// The lowest bit of sqltype only says that the value may be NULL. It is cleared so that the type
// can be compared with the SQL_ constants: a nullable SQL_LONG arrives as 497 and becomes 496.
short BaseType(const XSQLVAR &var)
{
    return static_cast<short>(var.sqltype & ~1);
}

template <class T>
T ValueAt(const XSQLVAR &var)
{
    T value{};
    // Copied bytewise, since sqldata is a plain character pointer that promises no alignment for
    // T.
    std::memcpy(&value, var.sqldata, sizeof value);
    return value;
}

} // namespace

EngineStatement::~EngineStatement() noexcept
{
    Reported(kTagDestroy, [this] {
        Drop();
    });
}

bool EngineStatement::Prepare(isc_db_handle &database, isc_tr_handle &transaction,
                             const char *sql, const char *tag)
{
    // Frees an earlier statement first, so that one object can be prepared again without losing a
    // handle.
    Drop();
    EngineStatus status;
    isc_dsql_allocate_statement(status.Vector(), &database, &m_handle);
    if (!CheckStatus(status, kTagAllocate)) {
        m_handle = 0;
        return false;
    }
    isc_dsql_prepare(status.Vector(), &transaction, &m_handle, 0, sql, SQL_DIALECT_V6,
                     m_output.Get());
    if (!CheckStatus(status, tag))
        return false;
    // With more columns than the descriptor has room for, the engine describes only those that
    // fit, so nothing is bound and the statement stays unprepared.
    if (!CheckConsistency(m_output.Count() <= m_output.Room(), kTagOutputRoom))
        return false;
    m_output.BindDescribed();
    // A statement without output columns, such as a plain INSERT, opens no cursor, and Fetch then
    // returns false at once.
    m_isQuery = m_output.Count() > 0;
    m_prepared = DescribeInput();
    return m_prepared;
}

bool EngineStatement::DescribeInput()
{
    EngineStatus status;
    isc_dsql_describe_bind(status.Vector(), &m_handle, SQLDA_VERSION1, m_input.Get());
    if (!CheckStatus(status, kTagDescribeBind))
        return false;
    if (!CheckConsistency(m_input.Count() <= m_input.Room(), kTagInputRoom))
        return false;
    m_input.BindDescribed();
    return true;
}

void EngineStatement::Drop()
{
    if (m_handle == 0)
        return;
    EngineStatus status;
    isc_dsql_free_statement(status.Vector(), &m_handle, DSQL_drop);
    CheckStatus(status, kTagDrop);
    // Reset even when the drop failed, so the failure is reported once and the destructor does not
    // try again.
    m_handle = 0;
    m_prepared = false;
    m_cursorOpen = false;
}

// Common to the setters: replaces the type the engine described with that of the value given, and
// the engine converts it on Execute. Returns the buffer to fill, or nullptr for an index out of
// range, in which case the setters leave the parameter as it was.
char *EngineStatement::BindInput(int index, short type, std::size_t size)
{
    if (!CheckConsistency(index >= 0 && index < m_input.Count(), kTagParameterIndex))
        return nullptr;
    // The added low bit marks the parameter as nullable, without which the engine would not look
    // at the -1 that SetBlob and SetNull put into sqlind.
    char *data = m_input.Bind(index, static_cast<short>(type | 1), size);
    XSQLVAR &var = m_input.Var(index);
    var.sqllen = static_cast<ISC_SHORT>(size);
    var.sqlscale = 0;
    return data;
}

void EngineStatement::SetLong(int index, std::int32_t value)
{
    if (char *data = BindInput(index, SQL_LONG, sizeof(ISC_LONG)))
        std::memcpy(data, &value, sizeof value);
}

void EngineStatement::SetInt64(int index, std::int64_t value)
{
    if (char *data = BindInput(index, SQL_INT64, sizeof(ISC_INT64)))
        std::memcpy(data, &value, sizeof value);
}

void EngineStatement::SetTimestamp(int index, DateTime value)
{
    const ISC_TIMESTAMP stamp = EncodeTimestamp(value);
    if (char *data = BindInput(index, SQL_TIMESTAMP, sizeof stamp))
        std::memcpy(data, &stamp, sizeof stamp);
}

void EngineStatement::SetText(int index, const QByteArray &bytes)
{
    // 32765 bytes and the two length bytes make 32767, the most that the short sqllen set in
    // BindInput can hold.
    const auto length = static_cast<short>(qMin<qsizetype>(bytes.size(), 32765));
    char *data = BindInput(index, SQL_VARYING, sizeof length + static_cast<std::size_t>(length));
    if (!data)
        return;
    // BindInput stored the size of the whole buffer, but for a varying text sqllen counts the text
    // alone: "abc" takes a buffer of 5 bytes and an sqllen of 3.
    m_input.Var(index).sqllen = length;
    std::memcpy(data, &length, sizeof length);
    std::memcpy(data + sizeof length, bytes.constData(), static_cast<std::size_t>(length));
}

void EngineStatement::SetChar(int index, char value)
{
    if (char *data = BindInput(index, SQL_TEXT, 1))
        *data = value;
}

void EngineStatement::SetBlob(int index, const ISC_QUAD *blobId)
{
    char *data = BindInput(index, SQL_BLOB, sizeof(ISC_QUAD));
    if (!data)
        return;
    if (blobId)
        std::memcpy(data, blobId, sizeof *blobId);
    else
        *m_input.Var(index).sqlind = -1;
}

void EngineStatement::SetNull(int index)
{
    // The type hardly matters for a NULL; SQL_LONG just gives the variable a valid type and
    // buffer.
    if (BindInput(index, SQL_LONG, sizeof(ISC_LONG)))
        *m_input.Var(index).sqlind = -1;
}

bool EngineStatement::Execute(isc_tr_handle &transaction, const char *tag)
{
    // The engine refuses to execute a query again while its cursor is open, so rows left over from
    // the last run are given up first.
    CloseCursor();
    EngineStatus status;
    isc_dsql_execute(status.Vector(), &transaction, &m_handle, SQLDA_VERSION1,
                     m_input.Count() > 0 ? m_input.Get() : nullptr);
    const bool ok = CheckStatus(status, tag);
    m_cursorOpen = ok && m_isQuery;
    return ok;
}

bool EngineStatement::Fetch(const char *tag)
{
    if (!m_cursorOpen)
        return false;
    EngineStatus status;
    const ISC_STATUS result = isc_dsql_fetch(status.Vector(), &m_handle, SQLDA_VERSION1,
                                             m_output.Get());
    if (result == 0)
        return true;
    // 100 is the engine's normal "no more rows" and is not reported. Any other non-zero result is
    // a failure; both close the cursor, so a further Fetch returns false without calling the
    // engine.
    if (result != 100)
        CheckStatus(status, tag);
    CloseCursor();
    return false;
}

void EngineStatement::CloseCursor()
{
    if (!m_cursorOpen)
        return;
    m_cursorOpen = false;
    EngineStatus status;
    isc_dsql_free_statement(status.Vector(), &m_handle, DSQL_close);
    CheckStatus(status, kTagCloseCursor);
}

int EngineStatement::ColumnCount() const
{
    return m_prepared ? m_output.Count() : 0;
}

// The gate before all column readers: nullptr for a NULL, for an index out of range and for a
// statement not prepared, which the readers turn into their 0 or empty value. IsNull is therefore
// also true for a column that does not exist.
const XSQLVAR *EngineStatement::Column(int column) const
{
    if (column < 0 || column >= ColumnCount())
        return nullptr;
    const XSQLVAR &var = m_output.Var(column);
    return (var.sqlind && *var.sqlind < 0) ? nullptr : &var;
}

bool EngineStatement::IsNull(int column) const
{
    return Column(column) == nullptr;
}

std::int32_t EngineStatement::Long(int column) const
{
    return static_cast<std::int32_t>(Int64(column));
}

std::int64_t EngineStatement::Int64(int column) const
{
    const XSQLVAR *var = Column(column);
    if (!var)
        return 0;
    switch (BaseType(*var)) {
    case SQL_SHORT: return ValueAt<ISC_SHORT>(*var);
    case SQL_LONG: return ValueAt<ISC_LONG>(*var);
    case SQL_INT64: return ValueAt<ISC_INT64>(*var);
    default: return 0;
    }
}

DateTime EngineStatement::Timestamp(int column) const
{
    const XSQLVAR *var = Column(column);
    if (!var || BaseType(*var) != SQL_TIMESTAMP)
        return 0;
    return DecodeTimestamp(ValueAt<ISC_TIMESTAMP>(*var));
}

QByteArray EngineStatement::Text(int column) const
{
    const XSQLVAR *var = Column(column);
    if (!var)
        return {};
    QByteArray bytes;
    if (BaseType(*var) == SQL_VARYING) {
        const auto length = ValueAt<short>(*var);
        // The text follows its two length bytes; the length is held between 0 and the column's
        // declared size, so the copy stays within the column's data.
        bytes = QByteArray(var->sqldata + sizeof length, qBound<short>(0, length, var->sqllen));
    } else if (BaseType(*var) == SQL_TEXT) {
        // Fixed text comes at its full declared length, padding blanks included.
        bytes = QByteArray(var->sqldata, var->sqllen);
    }
    const qsizetype nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

char EngineStatement::Char(int column) const
{
    const XSQLVAR *var = Column(column);
    return (var && BaseType(*var) == SQL_TEXT && var->sqllen > 0) ? var->sqldata[0] : 0;
}

ISC_QUAD EngineStatement::Blob(int column) const
{
    const XSQLVAR *var = Column(column);
    return (var && BaseType(*var) == SQL_BLOB) ? ValueAt<ISC_QUAD>(*var) : ISC_QUAD{};
}

// Splits the day count into a date and a time of day: 2.75 is day 2 and 64800000 ms, so 1 January
// 1900, 18:00:00. A value that is not finite or is out of range is encoded as day 0, midnight on
// 30 December 1899.
ISC_TIMESTAMP EncodeTimestamp(DateTime value)
{
    // Outside years 1 to 9999 the engine has no timestamp.
    if (!std::isfinite(value) || value < -693593.0 || value >= 2958466.0)
        value = 0;
    const double days = std::floor(value);
    // Milliseconds rounded as the date-time helpers do, then dropped.
    long long ms = std::llround((value - days) * 86400000.0);
    long long wholeDays = static_cast<long long>(days);
    // Rounding can fill up the day: a fraction of 0.9999999999 gives 86400000 ms, which must
    // become 00:00:00 of the next day, not hour 24.
    if (ms >= 86400000) {
        ms -= 86400000;
        ++wholeDays;
    }
    const QDate date = kEpoch.addDays(wholeDays);
    const long long seconds = ms / 1000;
    std::tm parts{};
    // A tm counts years from 1900 and months from 0, so May 2024 is stored as 124 and 4;
    // DecodeTimestamp adds both back.
    parts.tm_year = date.year() - 1900;
    parts.tm_mon = date.month() - 1;
    parts.tm_mday = date.day();
    parts.tm_hour = static_cast<int>(seconds / 3600);
    parts.tm_min = static_cast<int>(seconds / 60 % 60);
    parts.tm_sec = static_cast<int>(seconds % 60);
    ISC_TIMESTAMP stamp{};
    isc_encode_timestamp(&parts, &stamp);
    return stamp;
}

DateTime DecodeTimestamp(const ISC_TIMESTAMP &value)
{
    std::tm parts{};
    isc_decode_timestamp(&value, &parts);
    DateTime result = 0;
    if (!TryEncodeDateTime(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                           parts.tm_min, parts.tm_sec, 0, result))
        return 0;
    return result;
}

} // namespace quorbis

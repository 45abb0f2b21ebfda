/*
 * Builds the parameter buffers the engine reads when it attaches, and carries one database handle
 * from attach or create to detach or drop. The four methods that open a database zero the handle,
 * let the client library fill it and answer from the status vector. They zero it without
 * detaching, so an attached object needs Detach or Drop before it is opened again. A zero handle
 * means not attached, and Drop, Detach and the destructor rely on that.
 */
#include "catalogue/EngineAttachment.h"

#include "shell/ErrorReport.h"

#include "shell/SettingsStore.h"

namespace quorbis {

namespace {

const char kTagDetachOnDestroy[] = "{D9802A24-D78A-4A64-AB20-1B5F68F4E143}";

constexpr char kDpbVersion1 = 1;
constexpr char kDpbUserName = 28;
constexpr char kDpbPassword = 29;
constexpr char kDpbCharacterSet = 48;
constexpr char kDpbPageSize = 4;
constexpr char kDpbSqlDialect = 63;
constexpr char kDpbDatabaseCharset = 68;
constexpr char kDpbConfig = 87;
constexpr char kDpbConnectTimeout = 57;
// A host that does not answer at all (a machine switched off) is given up after
// this many seconds rather than the client library's three minutes.
constexpr int kConnectTimeoutSeconds = 10;
constexpr int kPageSize = 4096;

// Writes an item as its tag byte, one length byte and the value. The length has to fit one byte,
// so a longer value is cut to 255 bytes. "NONE" under item 48 becomes 48, 4 and the four letters.
void AppendItem(QByteArray &buffer, char item, const QByteArray &value)
{
    buffer.append(item);
    buffer.append(static_cast<char>(qMin<qsizetype>(value.size(), 255)));
    buffer.append(value.left(255));
}

// Writes a number as a four-byte value, lowest byte first whatever the machine's own order: 4096
// under item 4 becomes 4, 4, 0, 16, 0, 0.
void AppendNumber(QByteArray &buffer, char item, int value)
{
    buffer.append(item);
    buffer.append(char(4));
    for (int shift = 0; shift < 32; shift += 8)
        buffer.append(static_cast<char>((value >> shift) & 0xFF));
}

} // namespace

QByteArray DatabaseAdminUser()
{
    return SettingsStore(QStringLiteral("Database"), SettingsStore::Mode::ReadOnly)
        .ReadString(QStringLiteral("AdminUser"), QStringLiteral("SYSDBA"))
        .toUtf8();
}

QByteArray DatabaseAdminPassword()
{
    return SettingsStore(QStringLiteral("Database"), SettingsStore::Mode::ReadOnly)
        .ReadString(QStringLiteral("AdminPassword"), QStringLiteral("tulpenhof"))
        .toUtf8();
}

QByteArray DatabaseParameterBuffer()
{
    // The version byte has to come first, since it tells the engine how the items after it are
    // laid out.
    QByteArray buffer(1, kDpbVersion1);
    AppendItem(buffer, kDpbUserName, DatabaseAdminUser());
    AppendItem(buffer, kDpbPassword, DatabaseAdminPassword());
    AppendItem(buffer, kDpbCharacterSet, QByteArrayLiteral("NONE"));
    return buffer;
}

QByteArray ServerParameterBuffer(const ServerLogin &login)
{
    QByteArray buffer(1, kDpbVersion1);
    AppendItem(buffer, kDpbUserName, login.user.toUtf8());
    AppendItem(buffer, kDpbPassword, login.password.toUtf8());
    AppendItem(buffer, kDpbCharacterSet, QByteArrayLiteral("NONE"));
    // The system's client configuration may turn encryption off; a server that
    // refuses it is still reached (Enabled, not Required).
    AppendItem(buffer, kDpbConfig, QByteArrayLiteral("WireCrypt = Enabled"));
    AppendNumber(buffer, kDpbConnectTimeout, kConnectTimeoutSeconds);
    return buffer;
}

EngineAttachment::~EngineAttachment() noexcept
{
    // An exception leaving a noexcept destructor would end the program, hence the wrapper. An
    // object already detached or dropped makes no engine call here.
    Reported(kTagDetachOnDestroy, [this] {
        Detach(kTagDetachOnDestroy);
    });
}

bool EngineAttachment::Attach(const QString &fileName, EngineStatus &status)
{
    const QByteArray path = fileName.toUtf8();
    const QByteArray dpb = DatabaseParameterBuffer();
    m_handle = 0;
    // A name length of 0 tells the client library that the name ends at its null byte.
    isc_attach_database(status.Vector(), 0, path.constData(), &m_handle,
                        static_cast<short>(dpb.size()), dpb.constData());
    // A refused attach must leave the handle at zero, or IsAttached would say yes and the
    // destructor would try to detach.
    if (status.Failed())
        m_handle = 0;
    return !status.Failed();
}

bool EngineAttachment::AttachServer(const QString &address, const ServerLogin &login, EngineStatus &status)
{
    const QByteArray name = address.toUtf8();
    const QByteArray dpb = ServerParameterBuffer(login);
    m_handle = 0;
    isc_attach_database(status.Vector(), 0, name.constData(), &m_handle, static_cast<short>(dpb.size()),
                        dpb.constData());
    if (status.Failed())
        m_handle = 0;
    return !status.Failed();
}

bool EngineAttachment::CreateServer(const QString &address, const ServerLogin &login, EngineStatus &status)
{
    const QByteArray name = address.toUtf8();
    QByteArray dpb = ServerParameterBuffer(login);
    // The items a new database needs follow the same login items that AttachServer sends.
    AppendNumber(dpb, kDpbPageSize, kPageSize);
    AppendNumber(dpb, kDpbSqlDialect, SQL_DIALECT_V6);
    AppendItem(dpb, kDpbDatabaseCharset, QByteArrayLiteral("NONE"));
    m_handle = 0;
    isc_create_database(status.Vector(), 0, name.constData(), &m_handle, static_cast<short>(dpb.size()),
                        dpb.constData(), 0);
    if (status.Failed())
        m_handle = 0;
    return !status.Failed();
}

bool EngineAttachment::Create(const QByteArray &createStatement, EngineStatus &status)
{
    m_handle = 0;
    isc_tr_handle transaction = 0;
    // CREATE DATABASE runs with both handles at zero: there is no database or transaction yet, and
    // the engine puts the new attachment into m_handle.
    isc_dsql_execute_immediate(status.Vector(), &m_handle, &transaction, 0,
                               createStatement.constData(), SQL_DIALECT_V6, nullptr);
    if (status.Failed())
        m_handle = 0;
    return !status.Failed();
}

void EngineAttachment::Drop()
{
    if (m_handle == 0)
        return;
    EngineStatus status;
    isc_drop_database(status.Vector(), &m_handle);
    // Cleared whatever the engine answered, so the destructor makes no further call on this
    // handle; status is left unread.
    m_handle = 0;
}

void EngineAttachment::Detach(const char *tag)
{
    if (m_handle == 0)
        return;
    EngineStatus status;
    isc_detach_database(status.Vector(), &m_handle);
    // Checked before the handle is cleared; a failed detach is reported here and not tried again
    // by the destructor.
    CheckStatus(status, tag);
    m_handle = 0;
}

} // namespace quorbis

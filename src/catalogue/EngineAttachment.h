#pragma once
// One attachment of the embedded engine to a catalogue file, detached when the
// object goes. The engine is always addressed as the administrator user; user and
// password are installation settings (defaults "SYSDBA" and "tulpenhof") and never
// appear in a report or a message.

#include "catalogue/EngineStatus.h"
#include "catalogue/ServerLogins.h"

#include <QByteArray>
#include <QString>

namespace quorbis {

// The administrator's user name and password (settings "Database" AdminUser and
// AdminPassword), as the engine takes them.
QByteArray DatabaseAdminUser();
QByteArray DatabaseAdminPassword();
// The attach buffer: version 1, user name, password, character set "NONE". Also the
// services manager's attach buffer.
QByteArray DatabaseParameterBuffer();
// The attach buffer for a catalogue on a server: the login's user name and password,
// character set "NONE", wire encryption asked for wherever the server allows it, and
// a host that does not answer given up after 10 seconds.
QByteArray ServerParameterBuffer(const ServerLogin &login);

class EngineAttachment {
public:
    EngineAttachment() = default;
    ~EngineAttachment() noexcept;
    EngineAttachment(const EngineAttachment &) = delete;
    EngineAttachment &operator=(const EngineAttachment &) = delete;

    // Attaches to a local file (the engine opens it in this process). A refused
    // attach is not reported: status tells why.
    bool Attach(const QString &fileName, EngineStatus &status);
    // Attaches to a catalogue on a server ("host[/port]:path") with login.
    bool AttachServer(const QString &address, const ServerLogin &login, EngineStatus &status);
    // Makes a new empty database on a server, left attached (the engine's create
    // call: no statement holds the password, and the buffer asks for encryption).
    bool CreateServer(const QString &address, const ServerLogin &login, EngineStatus &status);
    // Runs a CREATE DATABASE statement, which leaves the new file attached. Not
    // reported either (the statement holds the password).
    bool Create(const QByteArray &createStatement, EngineStatus &status);
    // Deletes the attached database (a new one that could not be finished); nothing
    // is reported.
    void Drop();
    // Detaches; a failure is reported with tag. Nothing when not attached.
    void Detach(const char *tag);

    bool IsAttached() const { return m_handle != 0; }
    isc_db_handle &Handle() { return m_handle; }

private:
    isc_db_handle m_handle = 0;
};

} // namespace quorbis

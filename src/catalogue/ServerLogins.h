#pragma once
// The user names and passwords with which this process attaches catalogues on
// servers, kept in memory only (never written, never logged). The window stores
// what its server dialog (or the keyring) gives; qrb stores --user / QRB_USER and
// QRB_PASSWORD as the login for every server.

#include <QString>

namespace quorbis {

struct ServerLogin {
    QString user;
    QString password;
};

class ServerLogins {
public:
    // The login for one server ("host" or "host/port", as CatalogueAddress::Server
    // names it); replaces the one kept before.
    static void Set(const QString &server, const ServerLogin &login);
    // The login for every server that has none of its own.
    static void SetDefault(const ServerLogin &login);
    // Drops the login of one server (after the server refused it).
    static void Forget(const QString &server);
    // The login for server: its own, else the default, else an empty one.
    static ServerLogin For(const QString &server);
};

} // namespace quorbis

#include "catalogue/ServerLogins.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace quorbis {

namespace {

// Any thread may open a catalogue: the table is shared under one lock.
QMutex loginLock;

QHash<QString, ServerLogin> &Logins()
{
    static QHash<QString, ServerLogin> logins;
    return logins;
}

ServerLogin &DefaultLogin()
{
    static ServerLogin login;
    return login;
}

// Host names are case-blind; "nas" and "NAS" share one login.
QString Key(const QString &server)
{
    return server.toLower();
}

} // namespace

void ServerLogins::Set(const QString &server, const ServerLogin &login)
{
    const QMutexLocker lock(&loginLock);
    Logins().insert(Key(server), login);
}

void ServerLogins::SetDefault(const ServerLogin &login)
{
    const QMutexLocker lock(&loginLock);
    DefaultLogin() = login;
}

void ServerLogins::Forget(const QString &server)
{
    const QMutexLocker lock(&loginLock);
    Logins().remove(Key(server));
}

ServerLogin ServerLogins::For(const QString &server)
{
    const QMutexLocker lock(&loginLock);
    return Logins().value(Key(server), DefaultLogin());
}

} // namespace quorbis

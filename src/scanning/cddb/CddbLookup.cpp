/*
 * Runs a CDDB lookup as a chain of HTTP posts, each sent only when the one before has been
 * answered. Start sends the query, QueryAnswered turns the reply into matches, ReadNext fetches
 * one album per round, and Finish reports the outcome. The steps share m_connection, m_matches,
 * m_albums and m_next, which Start resets, so a new lookup should start only once the last has
 * reported.
 */
#include "scanning/cddb/CddbLookup.h"

#include "shell/SettingsStore.h"

#include <QAuthenticator>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace quorbis {

namespace {

const QString kPath = QStringLiteral("/~cddb/cddb.cgi");

QNetworkProxy ProxyFor(const CddbConnection &connection, const QUrl &url)
{
    if (connection.SystemSettings) {
        const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
        // Of the proxies the system offers, only the first is tried; an empty list means a direct
        // connection.
        return proxies.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : proxies.first();
    }
    if (!connection.ProxyUse || connection.ProxyName.trimmed().isEmpty())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    // fromUserInput accepts "host:port" without a scheme, which a plain QUrl would not split into
    // host and port. Without a port, 8080 is used.
    const QUrl proxy = QUrl::fromUserInput(connection.ProxyName.trimmed());
    return QNetworkProxy(QNetworkProxy::HttpProxy, proxy.host(), static_cast<quint16>(proxy.port(8080)));
}

} // namespace

CddbLookup::CddbLookup(QObject *parent) : QObject(parent)
{
    // The login goes to whichever asks for it, the server or the proxy.
    const auto login = [this](QAuthenticator *authenticator) {
        if (m_connection.SystemSettings)
            return; // empty user name and password
        // Read from m_connection when the request for a login arrives, so the values are those of
        // the lookup under way.
        authenticator->setUser(m_connection.LoginUse ? m_connection.LoginName : QString());
        authenticator->setPassword(m_connection.PasswordUse ? m_connection.Password : QString());
    };
    connect(&m_network, &QNetworkAccessManager::authenticationRequired, this,
            [login](QNetworkReply *, QAuthenticator *authenticator) { login(authenticator); });
    connect(&m_network, &QNetworkAccessManager::proxyAuthenticationRequired, this,
            [login](const QNetworkProxy &, QAuthenticator *authenticator) { login(authenticator); });
}

CddbConnection CddbLookup::StoredServer()
{
    CddbConnection connection;
    const SettingsStore store(QStringLiteral("Scanner"), SettingsStore::Mode::ReadOnly);
    // The struct's initial values serve as the defaults for missing settings. The proxy and login
    // fields are not read here and keep their initial values.
    connection.Server = store.ReadString(QStringLiteral("CDDBServer"), connection.Server);
    connection.HelloHost = store.ReadString(QStringLiteral("CDDBHelloHost"), connection.HelloHost);
    connection.ProtocolLevel = store.ReadInteger(QStringLiteral("CDDBProtocolLevel"), connection.ProtocolLevel);
    return connection;
}

void CddbLookup::Start(const ScanTracks &tracks, const CddbConnection &connection, std::function<void(Outcome)> done)
{
    m_connection = connection;
    m_done = std::move(done);
    m_matches.clear();
    m_albums.clear();
    m_next = 0;
    Send(CddbQueryCommand(tracks, m_connection.HelloHost, m_connection.ProtocolLevel),
         [this](const QString &reply) { QueryAnswered(reply); });
}

void CddbLookup::Send(const QString &command, std::function<void(QString)> answer)
{
    // Parsed as part of a URL, so a ":port" in Server ends up as the port.
    QUrl url(QStringLiteral("http://") + m_connection.Server);
    url.setPath(kPath);
    // Set anew for each request, since it depends on the connection and the URL.
    m_network.setProxy(ProxyFor(m_connection, url));
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Quorbis"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("Accept", "text/plain, text/html");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QNetworkReply *reply = m_network.post(request, command.toUtf8()); // owned by m_network until deleteLater
    // The level is captured on sending, so a reply is decoded by the level its own command asked
    // for. With this as context, the handler no longer runs once the lookup is destroyed.
    connect(reply, &QNetworkReply::finished, this, [reply, level = m_connection.ProtocolLevel, answer = std::move(answer)] {
        reply->deleteLater();
        // Any failure of the network is an empty reply.
        answer(reply->error() == QNetworkReply::NoError ? CddbReplyText(reply->readAll(), level) : QString());
    });
}

void CddbLookup::QueryAnswered(const QString &reply)
{
    if (reply.isEmpty()) {
        Finish(Outcome::Failed);
        return;
    }
    if (!reply.startsWith(QStringLiteral("200")) && !reply.startsWith(QStringLiteral("211"))) {
        Finish(Outcome::NoResults);
        return;
    }
    // A matching status without a readable match line leaves the list empty; ReadNext then reports
    // Found with no albums.
    m_matches = CddbMatches(reply);
    ReadNext();
}

void CddbLookup::ReadNext()
{
    if (m_next >= m_matches.size()) {
        Finish(Outcome::Found);
        return;
    }
    // The reference serves only until Send returns; the title is copied into the handler because
    // the answer comes later.
    const CddbMatch &match = m_matches[m_next];
    Send(CddbReadCommand(match.Category, match.Id, m_connection.HelloHost, m_connection.ProtocolLevel),
         [this, title = match.Title](const QString &content) {
             // A read that failed is kept with empty content, so Albums() stays in step with the
             // matches; WriteCddbAlbum writes nothing for such an album.
             m_albums.push_back({title, content});
             // Must come before ReadNext, which would otherwise ask for the same album again.
             ++m_next;
             ReadNext();
         });
}

void CddbLookup::Finish(Outcome outcome)
{
    if (m_done) {
        // Taken out of the member before the call, so it runs once, and done may itself call Start
        // without its new callback being cleared afterwards.
        auto done = std::move(m_done);
        m_done = nullptr;
        done(outcome);
    }
}

} // namespace quorbis

#pragma once
// One lookup of an audio disc at a CDDB server over HTTP: the query, then a read of
// every album it matched. Runs on the calling thread's event loop; the caller keeps
// its window responsive and gets the outcome through Finished.

#include "scanning/cddb/CddbDisc.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QNetworkReply;

namespace quorbis {

// How the lookup reaches the server.
struct CddbConnection {
    QString Server = QStringLiteral("gnudb.gnudb.org"); // host, with ":port" when not 80
    QString HelloHost = QStringLiteral("localhost");
    // The protocol level asked for: it says how the server writes its replies
    // (5: ISO-8859-1, 6: UTF-8).
    int ProtocolLevel = kCddbDefaultLevel;
    bool SystemSettings = true; // the system's proxy, no login: the fields below are ignored
    bool ProxyUse = false;
    QString ProxyName; // "host:port"
    bool LoginUse = false;
    QString LoginName;
    bool PasswordUse = false;
    QString Password;
};

// An album found: the list's text and the whole read reply.
struct CddbAlbum {
    QString Title;
    QString Content;
};

class CddbLookup : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Found,     // the query matched (200 or 211): Albums() holds them
        NoResults, // the server answered something else
        Failed     // no answer (no connection, an error of the network)
    };

    explicit CddbLookup(QObject *parent = nullptr);

    // Starts the lookup of the disc; done runs once with the outcome.
    void Start(const ScanTracks &tracks, const CddbConnection &connection, std::function<void(Outcome)> done);
    const std::vector<CddbAlbum> &Albums() const { return m_albums; }

    // The settings key of the server and the hello host (below "Scanner").
    static CddbConnection StoredServer();

private:
    void Send(const QString &command, std::function<void(QString)> answer);
    void QueryAnswered(const QString &reply);
    void ReadNext();
    void Finish(Outcome outcome);

    QNetworkAccessManager m_network;
    CddbConnection m_connection;
    std::vector<CddbMatch> m_matches;
    std::vector<CddbAlbum> m_albums;
    std::size_t m_next = 0;
    std::function<void(Outcome)> m_done;
};

} // namespace quorbis

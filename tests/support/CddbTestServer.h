#pragma once
// A small CDDB server of the tests' own on 127.0.0.1: it answers each HTTP request
// by the command in its body and keeps what it was sent. A command it has no reply
// for gets no answer at all: the connection is closed.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <map>
#include <memory>

namespace quorbis {

class CddbTestServer {
public:
    struct Request {
        QByteArray head; // request line and headers
        QByteArray body;
    };

    CddbTestServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Read(*socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    // "127.0.0.1:port", as the server setting takes it.
    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }
    // The reply body for commands starting with prefix ("cmd=cddb+query+"); an empty
    // one: no answer.
    void Answer(const QString &prefix, const QByteArray &reply)
    {
        if (reply.isEmpty())
            m_replies.erase(prefix.toUtf8());
        else
            m_replies[prefix.toUtf8()] = reply;
    }
    const std::vector<Request> &Requests() const { return m_requests; }

private:
    void Read(QTcpSocket &socket)
    {
        QByteArray &buffer = m_buffers[&socket];
        buffer += socket.readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buffer.left(end);
        qsizetype length = 0;
        for (const QByteArray &line : head.split('\n'))
            if (line.trimmed().toLower().startsWith("content-length:"))
                length = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        if (buffer.size() < end + 4 + length)
            return;
        const QByteArray body = buffer.mid(end + 4, length);
        m_buffers.erase(&socket);
        m_requests.push_back({head, body});
        for (const auto &[prefix, reply] : m_replies) {
            if (body.startsWith(prefix)) {
                socket.write("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                             + QByteArray::number(reply.size()) + "\r\n\r\n" + reply);
                socket.disconnectFromHost();
                return;
            }
        }
        socket.abort(); // no answer
    }

    QTcpServer m_server;
    std::map<QByteArray, QByteArray> m_replies;
    std::map<QTcpSocket *, QByteArray> m_buffers;
    std::vector<Request> m_requests;
};

} // namespace quorbis

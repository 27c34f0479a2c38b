/*
 * Collects the bytes of each connection until the head and the body announced by Content-Length
 * are complete, then records the request, asks the test's handler for an answer, writes it and
 * closes. Everything happens in Qt signals, so nothing is answered unless the test runs the event
 * loop. Requests() lists what came in, in the order the requests were completed.
 */
#pragma once
// A WebDAV server that answers as the test scripts it, on 127.0.0.1 inside the
// test's own event loop: for the ways of servers the real ones in the test bed
// do not show (no sync tokens, refused queries, truncated replies, redirects,
// broken replies, hrefs that point elsewhere). One request per connection.
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <map>
#include <utility>
#include <vector>

struct TScriptedRequest {
    QByteArray Method;
    QByteArray Path;
    std::map<QByteArray, QByteArray> Headers; // names in lower case
    QByteArray Body;
};

struct TScriptedAnswer {
    int Status = 200;
    QByteArray Body;
    std::vector<std::pair<QByteArray, QByteArray>> Headers = {};
};

class TScriptedDavServer : public QObject {
public:
    using THandler = std::function<TScriptedAnswer(const TScriptedRequest&)>;

    explicit TScriptedDavServer(THandler AHandler) : FHandler(std::move(AHandler))
    {
        // Without a port the system picks a free one, which Url() reads back.
        FServer.listen(QHostAddress::LocalHost);
        connect(&FServer, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections.
            while (QTcpSocket* socket = FServer.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    // The path is filled in last, so a "%2F" in it is not taken for a place to fill.
    QString Url(const QString& APath) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(FServer.serverPort()).arg(APath);
    }
    const std::vector<TScriptedRequest>& Requests() const { return FRequests; }

private:
    void Read(QTcpSocket* ASocket)
    {
        QByteArray& buffer = FBuffers[ASocket];
        buffer += ASocket->readAll();
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        // A request may arrive in pieces; the buffer keeps them until the next readyRead.
        if (headEnd < 0) return;
        TScriptedRequest request;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> first = lines.front().trimmed().split(' ');
        request.Method = first.value(0);
        request.Path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0) request.Headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
        }
        const qsizetype length = request.Headers["content-length"].toLongLong();
        // The 4 is the blank line's "\r\n\r\n": a head of 100 bytes and a body of 20 need 124.
        // Without a Content-Length header the length reads as 0.
        if (buffer.size() < headEnd + 4 + length) return;
        request.Body = buffer.mid(headEnd + 4, length);
        // Ends the life of what buffer refers to, so the body is copied out first.
        FBuffers.erase(ASocket);
        FRequests.push_back(request);
        const TScriptedAnswer answer = FHandler(request);
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.Status) + " Scripted\r\nContent-Length: " +
                           QByteArray::number(answer.Body.size()) + "\r\nConnection: close\r\n";
        for (const auto& [name, value] : answer.Headers) reply += name + ": " + value + "\r\n";
        ASocket->write(reply + "\r\n" + answer.Body);
        ASocket->disconnectFromHost();
    }

    THandler FHandler;
    QTcpServer FServer;
    std::map<QTcpSocket*, QByteArray> FBuffers;
    std::vector<TScriptedRequest> FRequests;
};

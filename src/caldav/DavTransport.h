#pragma once
// The one way requests reach the server: asynchronous on Qt's event loop, at
// most a few at a time, each ended after a bounded time (so a dead server, a
// black-holed address or a trickling reply costs one timeout), its reply
// bounded in size. The password goes only to the collection's own server
// (scheme, host and port), once per request; certificates are checked against
// the system's and an error is never skipped. Every request is counted by its
// kind and logged.
#include "caldav/CalDavError.h"
#include "caldav/CalDavLog.h"
#include "caldav/RequestCounts.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <utility>
#include <vector>

class QAuthenticator;
class QNetworkAccessManager;
class QNetworkReply;

struct TDavRequest {
    TDavRequestKind Kind = TDavRequestKind::Propfind;
    QByteArray Verb; // PROPFIND, REPORT, PUT, DELETE
    QUrl Url;
    int Depth = -1; // -1: no Depth header
    QByteArray Body;
    QByteArray ContentType;
    std::vector<std::pair<QByteArray, QByteArray>> Headers; // If-Match, If-None-Match
};

struct TDavReply {
    TCalDavError Error; // no answer at all (host, connection, timeout, certificate...)
    int Status = 0;     // the HTTP status when the server answered
    QString Reason;     // its reason phrase
    QByteArray Body;
    QByteArray ETag;     // the ETag header
    QByteArray Location; // the Location header

    bool Answered() const { return Status > 0; }
};

// The error a status stands for when the request did not expect it:
// 3xx Redirect (to ALocation), 401 Password, 403 Access, 404/410 NotFound,
// others Server.
TCalDavError StatusError(const TDavReply& AReply);

struct TDavTransportOptions {
    QUrl Origin;      // the collection: where the password may go
    QString User;     // empty: no credentials are offered
    QString Password;
    std::chrono::milliseconds Timeout{30000}; // per request, from its sending to its last byte
    int MaxInFlight = 4;
    qint64 LongestReply = 64 * 1024 * 1024;
};

class TDavTransport : public QObject {
    Q_OBJECT
public:
    using TCallback = std::function<void(const TDavReply&)>;

    explicit TDavTransport(TDavTransportOptions AOptions, QObject* AParent = nullptr);
    ~TDavTransport() override;

    // Queues ARequest; ACallback runs on the event loop with its reply, never
    // inside Send, and never after Cancel or the transport's end.
    void Send(TDavRequest ARequest, TCallback ACallback);
    // Runs ACallback from the event loop, unless Cancel comes first: for
    // results known without asking the server.
    void Post(std::function<void()> ACallback);
    // Ends every queued and running request without calling back.
    void Cancel();

    void SetLogger(TCalDavLogger ALogger) { FLogger = std::move(ALogger); }
    const TCalDavLogger& Logger() const { return FLogger; }
    const TRequestCounts& Counts() const { return FCounts; }
    void ResetCounts() { FCounts = {}; }
    const TDavTransportOptions& Options() const { return FOptions; }

private:
    struct TRunning {
        TDavRequest Request;
        TCallback Callback;
        std::chrono::steady_clock::time_point Started;
        bool TimedOut = false;
        bool TooLarge = false;
        bool CredentialsGiven = false;
        QString CertificateErrors;
    };

    void StartQueued();
    void Start(TDavRequest ARequest, TCallback ACallback);
    void Finish(QNetworkReply* AReply);
    void Authenticate(QNetworkReply* AReply, QAuthenticator* AAuthenticator);
    TDavReply ReplyOf(QNetworkReply* AReply, const TRunning& ARunning) const;
    void LogReply(const TRunning& ARunning, const TDavReply& AReply) const;

    TDavTransportOptions FOptions;
    QNetworkAccessManager* FManager;
    std::deque<std::pair<TDavRequest, TCallback>> FQueue;
    std::map<QNetworkReply*, TRunning> FRunning;
    TRequestCounts FCounts;
    TCalDavLogger FLogger;
    unsigned FGeneration = 0; // a Post from before the last Cancel is dropped
};

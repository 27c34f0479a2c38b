/*
 * Runs HTTP requests in a limited number of slots and reports each outcome as one TDavReply. Send
 * only queues; StartQueued moves requests into FRunning while slots are free, and Finish takes the
 * entry out, builds and logs the reply, refills the slots and calls back. The timeout, size and
 * certificate handlers leave marks in the FRunning entry, which ReplyOf reads once the network
 * reply has finished. A network reply with no entry there is no longer of interest.
 */
#include "caldav/DavTransport.h"

#include "caldav/DavHref.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslError>
#include <QTimer>

namespace {

TCalDavError NetworkError(QNetworkReply::NetworkError ACode, const QString& AText)
{
    switch (ACode) {
    case QNetworkReply::HostNotFoundError: return {TCalDavErrorKind::Host, 0, AText};
    case QNetworkReply::TimeoutError: return {TCalDavErrorKind::Timeout, 0, AText};
    case QNetworkReply::SslHandshakeFailedError: return {TCalDavErrorKind::Certificate, 0, AText};
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError: return {TCalDavErrorKind::Address, 0, AText};
    // The timeout and size limits also end a request by aborting it, so ReplyOf tests their marks
    // before asking for this code.
    case QNetworkReply::OperationCanceledError: return {TCalDavErrorKind::Canceled, 0, AText};
    default: return {TCalDavErrorKind::Connection, 0, AText};
    }
}

// Measured on the steady clock from the start of sending, so changes of the system time and the
// wait in the queue do not count.
QString ElapsedText(std::chrono::steady_clock::time_point AStarted)
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - AStarted);
    return QStringLiteral("%1 мс").arg(elapsed.count());
}

} // namespace

TCalDavError StatusError(const TDavReply& AReply)
{
    const QString detail = QStringLiteral("%1 %2").arg(AReply.Status).arg(AReply.Reason).trimmed();
    // Redirects arrive here because Start turns off following them; the detail is the target
    // address instead of the status text.
    if (AReply.Status >= 300 && AReply.Status < 400)
        return {TCalDavErrorKind::Redirect, AReply.Status, QString::fromUtf8(AReply.Location)};
    switch (AReply.Status) {
    case 401: return {TCalDavErrorKind::Password, AReply.Status, detail};
    case 403: return {TCalDavErrorKind::Access, AReply.Status, detail};
    case 404:
    case 410: return {TCalDavErrorKind::NotFound, AReply.Status, detail};
    default: return {TCalDavErrorKind::Server, AReply.Status, detail};
    }
}

TDavTransport::TDavTransport(TDavTransportOptions AOptions, QObject* AParent)
    : QObject(AParent), FOptions(std::move(AOptions)), FManager(new QNetworkAccessManager(this))
{
    // With a limit of 0 or less, StartQueued would never start anything and queued callbacks would
    // wait forever.
    FOptions.MaxInFlight = std::max(1, FOptions.MaxInFlight);
    connect(FManager, &QNetworkAccessManager::authenticationRequired, this, &TDavTransport::Authenticate);
}

TDavTransport::~TDavTransport()
{
    // Must come before the members are destroyed: the manager and its replies are QObject children
    // and outlive FRunning, which their handlers use.
    Cancel();
}

void TDavTransport::Send(TDavRequest ARequest, TCallback ACallback)
{
    FQueue.emplace_back(std::move(ARequest), std::move(ACallback));
    // Started from the event loop, so a reply (even an immediate failure)
    // never reaches the caller inside Send.
    QTimer::singleShot(0, this, &TDavTransport::StartQueued);
}

void TDavTransport::Post(std::function<void()> ACallback)
{
    // The timer cannot be withdrawn, so the callback remembers its generation: posted at 0, it
    // finds 1 after a Cancel and does nothing.
    QTimer::singleShot(0, this, [this, generation = FGeneration, ACallback = std::move(ACallback)] {
        if (generation == FGeneration) ACallback();
    });
}

void TDavTransport::Cancel()
{
    ++FGeneration;
    FQueue.clear();
    // The entries move to a local map and each reply is disconnected before abort, because abort
    // can emit finished at once and would otherwise lead into Finish and its callback.
    std::map<QNetworkReply*, TRunning> running;
    running.swap(FRunning);
    for (auto& [reply, state] : running) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void TDavTransport::StartQueued()
{
    // With a limit of 4 and five requests queued, four start and the fifth waits until Finish
    // frees a slot. Extra calls are harmless, since the loop then has nothing to do.
    while (!FQueue.empty() && static_cast<int>(FRunning.size()) < FOptions.MaxInFlight) {
        auto [request, callback] = std::move(FQueue.front());
        FQueue.pop_front();
        Start(std::move(request), std::move(callback));
    }
}

void TDavTransport::Start(TDavRequest ARequest, TCallback ACallback)
{
    QNetworkRequest request(ARequest.Url);
    // A 3xx has to come back as a reply, so that the caller learns of it and no request moves to
    // another address unnoticed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("ZM_Tasks"));
    if (!ARequest.ContentType.isEmpty()) request.setRawHeader("Content-Type", ARequest.ContentType);
    if (ARequest.Depth >= 0) request.setRawHeader("Depth", QByteArray::number(ARequest.Depth));
    for (const auto& [name, value] : ARequest.Headers) request.setRawHeader(name, value);

    // Counted when sent, so requests that later time out or fail are included, while those
    // cancelled in the queue are not.
    FCounts.Add(ARequest.Kind);
    QNetworkReply* reply = FManager->sendCustomRequest(request, ARequest.Verb, ARequest.Body);
    TRunning& running = FRunning[reply];
    running.Request = std::move(ARequest);
    running.Callback = std::move(ACallback);
    running.Started = std::chrono::steady_clock::now();

    // The timer is a child of the reply and goes away with it, so it cannot fire for a deleted
    // reply. Progress does not restart it: it limits the whole exchange, including a second round
    // with credentials.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, reply] {
        // The mark must be set before abort, which can run Finish before it returns.
        if (const auto found = FRunning.find(reply); found != FRunning.end()) found->second.TimedOut = true;
        reply->abort();
    });
    timer->start(FOptions.Timeout);
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 AReceived, qint64) {
        // A reply of exactly LongestReply bytes still passes. The received count is used because a
        // server need not announce the total.
        if (AReceived <= FOptions.LongestReply) return;
        if (const auto found = FRunning.find(reply); found != FRunning.end()) found->second.TooLarge = true;
        reply->abort();
    });
    connect(reply, &QNetworkReply::sslErrors, this, [this, reply](const QList<QSslError>& AErrors) {
        // Only the texts are kept for the error message. Nothing tells Qt to ignore the errors, so
        // the handshake fails and the request finishes with that failure.
        const auto found = FRunning.find(reply);
        if (found == FRunning.end()) return;
        QStringList texts;
        for (const QSslError& error : AErrors) texts.push_back(error.errorString());
        found->second.CertificateErrors = texts.join(QStringLiteral("; "));
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { Finish(reply); });
}

void TDavTransport::Finish(QNetworkReply* AReply)
{
    // Deletion is deferred because this runs inside the reply's own signal.
    AReply->deleteLater();
    const auto found = FRunning.find(AReply);
    if (found == FRunning.end()) return;
    // The entry is moved out and erased first, which frees its slot for StartQueued and keeps the
    // callback alive even if it calls Cancel.
    TRunning running = std::move(found->second);
    FRunning.erase(found);
    const TDavReply reply = ReplyOf(AReply, running);
    LogReply(running, reply);
    StartQueued();
    // The callback may end this transport; nothing of it is touched after.
    running.Callback(reply);
}

TDavReply TDavTransport::ReplyOf(QNetworkReply* AReply, const TRunning& ARunning) const
{
    TDavReply reply;
    reply.Status = AReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The marks outrank the status: a request stopped halfway may already have a 207, and its
    // partial body must not be parsed. Setting Status to 0 makes Answered false, so no body or
    // headers are read. An HTTP failure such as 404 counts as an answer, not as a network error.
    if (ARunning.TimedOut) {
        reply.Error = {TCalDavErrorKind::Timeout, 0, {}};
        reply.Status = 0;
    } else if (ARunning.TooLarge) {
        reply.Error = {TCalDavErrorKind::Reply, 0,
                       QStringLiteral("ответ больше %1 МБ").arg(FOptions.LongestReply / (1024 * 1024))};
        reply.Status = 0;
    } else if (reply.Status <= 0) {
        reply.Error = NetworkError(AReply->error(), AReply->errorString());
        if (reply.Error.Kind == TCalDavErrorKind::Certificate && !ARunning.CertificateErrors.isEmpty())
            reply.Error.Detail = ARunning.CertificateErrors;
        reply.Status = 0;
    }
    // Status stays 401, so the reply still counts as answered and keeps its body, while Error
    // tells a missing user from a refused password.
    if (reply.Status == 401 && FOptions.User.isEmpty()) reply.Error = {TCalDavErrorKind::NoCredentials, 401, {}};
    if (reply.Answered()) {
        reply.Reason = AReply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        reply.Body = AReply->readAll();
        reply.ETag = AReply->rawHeader("ETag");
        reply.Location = AReply->rawHeader("Location");
    }
    return reply;
}

void TDavTransport::Authenticate(QNetworkReply* AReply, QAuthenticator* AAuthenticator)
{
    const auto found = FRunning.find(AReply);
    // Leaving the authenticator empty ends the request with 401: no user set,
    // another server asking, or the password already refused once.
    if (found == FRunning.end() || FOptions.User.isEmpty() || found->second.CredentialsGiven ||
        !SameOrigin(AReply->url(), FOptions.Origin))
        return;
    // Qt asks again for the same request when the server refuses the password; this mark ends that
    // exchange instead of offering it over and over.
    found->second.CredentialsGiven = true;
    // Qt sends user and password as Latin-1, so a Cyrillic password would go
    // out as "?"; handed over as the Latin-1 reading of their UTF-8 bytes,
    // they go out as UTF-8, as browsers and servers expect (RFC 7617).
    AAuthenticator->setUser(QString::fromLatin1(FOptions.User.toUtf8()));
    // For example, "п" is the UTF-8 bytes D0 BF; read as two Latin-1 characters, it leaves as
    // those same two bytes.
    AAuthenticator->setPassword(QString::fromLatin1(FOptions.Password.toUtf8()));
}

void TDavTransport::LogReply(const TRunning& ARunning, const TDavReply& AReply) const
{
    if (!FLogger) return;
    // User info and the query are cut from the address so they do not end up in the log.
    const QString what = QStringLiteral("CalDAV: %1 %2")
                             .arg(QString::fromLatin1(ARunning.Request.Verb),
                                  ARunning.Request.Url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
    // The level depends on whether the server answered, not on success: a 404 or 500 is logged as
    // information, a timeout as a warning.
    if (AReply.Answered())
        FLogger(TCalDavLogLevel::Information,
                QStringLiteral("%1: %2 %3, %4").arg(what).arg(AReply.Status).arg(AReply.Reason, ElapsedText(ARunning.Started)));
    else
        FLogger(TCalDavLogLevel::Warning,
                QStringLiteral("%1: нет ответа (%2), %3")
                    .arg(what, DescribeCalDavError(AReply.Error, ARunning.Request.Url.host()), ElapsedText(ARunning.Started)));
}

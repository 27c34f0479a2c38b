#pragma once
// The CalDAV client of one task collection. Every operation is asynchronous:
// it returns at once, and its callback runs later on Qt's event loop (never
// inside the call), with a result that says what went wrong, if anything.
// Requests are bounded in time (TCalDavClientOptions::Timeout), so the caller
// never waits longer than that per request for a server that does not answer.
// Ending the client, or Cancel, drops every pending callback.
#include "caldav/CalDavLog.h"
#include "caldav/CalDavTypes.h"
#include "caldav/RequestCounts.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>

class TDavTransport;

struct TCalDavClientOptions {
    QString Url;      // Sync/Url
    QString User;     // Sync/User; empty: no authentication
    QString Password; // from the secret store
    std::chrono::milliseconds Timeout{30000};
    int MaxInFlight = 4; // requests on the wire at once
};

// At most this many items are asked for in one calendar-multiget.
inline constexpr int kMultigetBatch = 100;

class TCalDavClient : public QObject {
    Q_OBJECT
public:
    template <class T>
    using TCallback = std::function<void(const T&)>;

    explicit TCalDavClient(TCalDavClientOptions AOptions, QObject* AParent = nullptr);
    ~TCalDavClient() override;

    // The collection as requests address it (path ending in "/").
    const QUrl& Collection() const { return FCollection; }

    // Is the address a task collection this user may use? With words.
    void CheckConnection(TCallback<TConnectionCheck> ACallback);
    // What changed since AKnown (empty: the first sync, everything).
    void ListChanges(const TSyncMark& AKnown, TCallback<TChangeList> ACallback);
    // The items of AHrefs, kMultigetBatch to a request.
    void Fetch(const QStringList& AHrefs, TCallback<TFetchResult> ACallback);
    // A new item for AUid (If-None-Match: *); 412 when one is already there.
    void PutNew(const QString& AUid, const QByteArray& AICalendar, TCallback<TWriteResult> ACallback);
    // Replaces the item at AHref if it still has AETag (If-Match); 412 when
    // it changed since, and also when AETag is empty (nothing proves the
    // caller saw the server's version).
    void PutUpdate(const QString& AHref, const QString& AETag, const QByteArray& AICalendar,
                   TCallback<TWriteResult> ACallback);
    // Deletes the item at AHref if it still has AETag (If-Match).
    void Remove(const QString& AHref, const QString& AETag, TCallback<TWriteResult> ACallback);

    // Drops every queued and running request; their callbacks never run.
    void Cancel();

    void SetLogger(TCalDavLogger ALogger);
    const TRequestCounts& Counts() const;
    void ResetCounts();

private:
    void Write(const char* AVerb, const QString& AHref, const QByteArray& ACondition, const QByteArray& AValue,
               const QByteArray& ABody, TCallback<TWriteResult> ACallback);
    // True when the address is unusable: ACallback then gets that error from
    // the event loop, and nothing is sent.
    template <class T>
    bool RefuseBadAddress(const TCallback<T>& ACallback);

    QUrl FCollection;
    QString FAddressProblem;
    TDavTransport* FTransport;
};

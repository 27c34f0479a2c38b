/*
 * Turns each operation on the collection into requests on one shared transport and passes the
 * outcome to the caller's callback. An unusable address, found once in the constructor, keeps
 * every operation from sending anything. Item hrefs pass through MemberHref, so they are compared
 * in one form and stay inside the collection. A fetch is split into batches that add to one shared
 * TFetching, while creating, replacing and deleting all go through Write.
 */
#include "caldav/CalDavClient.h"

#include "caldav/ChangeListing.h"
#include "caldav/ConnectionCheck.h"
#include "caldav/DavBodies.h"
#include "caldav/DavHref.h"
#include "caldav/DavRequests.h"
#include "caldav/DavTransport.h"
#include "caldav/SyncSettings.h"

#include <set>
#include <memory>

namespace {

// The items of every batch of one Fetch, handed over when the last batch
// has answered.
struct TFetching {
    // Batches sent and not yet answered. Fetch counts them all before control returns to the event
    // loop, so an early reply cannot bring this to zero while batches are still being added.
    int Waiting = 0;
    TFetchResult Result;
    std::set<QString> Asked;
    std::set<QString> Received;
    std::function<void(const TFetchResult&)> Callback;

    // Adds one batch's reply to the shared result. A batch that cannot be read sets Error unless
    // one is already there, and the items of the other batches are still kept.
    void Take(const QUrl& ACollection, const TDavReply& AReply)
    {
        TCalDavError error;
        const std::optional<TMultistatus> multistatus = MultistatusOf(AReply, error);
        if (!multistatus && !Result.Error) Result.Error = error;
        if (multistatus)
            for (const TDavResponse& response : multistatus->Responses) {
                if (response.Hrefs.isEmpty() || response.Status >= 300 || !response.Props.CalendarData) continue;
                const std::optional<QString> href = MemberHref(ACollection, response.Hrefs.front());
                if (!href || !Asked.count(*href) || !Received.insert(*href).second) continue;
                Result.Items.push_back({*href, response.Props.ETag, *response.Props.CalendarData});
            }
        // With 250 hrefs there are three batches, so Waiting goes 3, 2, 1, 0 and only the third
        // reply gets past this line.
        if (--Waiting > 0) return;
        // Only a batch that answered can say an item is gone.
        if (!Result.Error)
            for (const QString& href : Asked)
                if (!Received.count(href)) Result.Missing.push_back(href);
        Callback(Result);
    }
};

// 412, 404 and 410 are answers the caller can act on, so they set Outcome and leave Error empty. A
// transport error or any other status outside 2xx sets Error and keeps the default outcome,
// Failed.
TWriteResult WriteResultOf(const QString& AHref, const TDavReply& AReply)
{
    TWriteResult result;
    result.Href = AHref;
    if (AReply.Error) {
        result.Error = AReply.Error;
    } else if (AReply.Status >= 200 && AReply.Status < 300) {
        result.Outcome = TWriteOutcome::Done;
        result.ETag = QString::fromUtf8(AReply.ETag);
    } else if (AReply.Status == 412) {
        result.Outcome = TWriteOutcome::PreconditionFailed;
    } else if (AReply.Status == 404 || AReply.Status == 410) {
        result.Outcome = TWriteOutcome::Gone;
    } else {
        result.Error = StatusError(AReply);
    }
    return result;
}

} // namespace

// FTransport is built from FCollection, so FCollection has to stay declared before it in the
// class. The transport gets this object as its parent and goes with it.
TCalDavClient::TCalDavClient(TCalDavClientOptions AOptions, QObject* AParent)
    : QObject(AParent), FCollection(CollectionUrl(AOptions.Url)), FAddressProblem(SyncUrlProblem(AOptions.Url)),
      FTransport(new TDavTransport({FCollection, AOptions.User, AOptions.Password, AOptions.Timeout,
                                    AOptions.MaxInFlight},
                                   this))
{
}

TCalDavClient::~TCalDavClient() = default;

template <class T>
bool TCalDavClient::RefuseBadAddress(const TCallback<T>& ACallback)
{
    if (FAddressProblem.isEmpty()) return false;
    T result;
    result.Error = {TCalDavErrorKind::Address, 0, FAddressProblem};
    // Only TConnectionCheck has a Text; if constexpr drops this line for the other result types,
    // which would not compile with it. The host can stay empty because the words for Address do
    // not use it.
    if constexpr (std::is_same_v<T, TConnectionCheck>) result.Text = DescribeCalDavError(result.Error, {});
    FTransport->Post([ACallback, result] { ACallback(result); });
    return true;
}

void TCalDavClient::CheckConnection(TCallback<TConnectionCheck> ACallback)
{
    if (RefuseBadAddress(ACallback)) return;
    CheckCollection(*FTransport, FCollection, std::move(ACallback));
}

// The leading :: picks the free function; without it the name would find this method.
void TCalDavClient::ListChanges(const TSyncMark& AKnown, TCallback<TChangeList> ACallback)
{
    if (RefuseBadAddress(ACallback)) return;
    ::ListChanges(*FTransport, FCollection, AKnown, std::move(ACallback));
}

void TCalDavClient::Fetch(const QStringList& AHrefs, TCallback<TFetchResult> ACallback)
{
    if (RefuseBadAddress(ACallback)) return;
    auto fetching = std::make_shared<TFetching>();
    fetching->Callback = std::move(ACallback);
    QStringList hrefs;
    for (const QString& href : AHrefs) {
        const std::optional<QString> member = MemberHref(FCollection, href);
        // A foreign href does not stop the fetch: the others are still asked for. But Error is
        // then set from the start, so Take reports no Missing.
        if (!member)
            fetching->Result.Error = {TCalDavErrorKind::Address, 0, QStringLiteral("элемент вне списка задач: %1").arg(href)};
        else if (fetching->Asked.insert(*member).second)
            hrefs.push_back(*member);
    }
    // With nothing to send no reply would ever reach Take, so the callback is posted from here.
    if (hrefs.isEmpty()) {
        FTransport->Post([fetching] { fetching->Callback(fetching->Result); });
        return;
    }
    for (qsizetype first = 0; first < hrefs.size(); first += kMultigetBatch) {
        ++fetching->Waiting;
        FTransport->Send(XmlRequest(TDavRequestKind::Multiget, "REPORT", FCollection, 1,
                                    MultigetBody(hrefs.mid(first, kMultigetBatch))),
                         [fetching, collection = FCollection](const TDavReply& AReply) {
                             fetching->Take(collection, AReply);
                         });
    }
}

void TCalDavClient::PutNew(const QString& AUid, const QByteArray& AICalendar, TCallback<TWriteResult> ACallback)
{
    Write("PUT", ItemHref(FCollection, AUid), "If-None-Match", "*", AICalendar, std::move(ACallback));
}

void TCalDavClient::PutUpdate(const QString& AHref, const QString& AETag, const QByteArray& AICalendar,
                              TCallback<TWriteResult> ACallback)
{
    Write("PUT", AHref, "If-Match", AETag.toUtf8(), AICalendar, std::move(ACallback));
}

void TCalDavClient::Remove(const QString& AHref, const QString& AETag, TCallback<TWriteResult> ACallback)
{
    Write("DELETE", AHref, "If-Match", AETag.toUtf8(), {}, std::move(ACallback));
}

void TCalDavClient::Write(const char* AVerb, const QString& AHref, const QByteArray& ACondition,
                          const QByteArray& AValue, const QByteArray& ABody, TCallback<TWriteResult> ACallback)
{
    if (RefuseBadAddress(ACallback)) return;
    const std::optional<QString> href = MemberHref(FCollection, AHref);
    // Without an ETag there is no condition to send, so the write is answered as if the server had
    // said 412. A foreign href is tested first and is an Address error.
    if (!href || AValue.isEmpty()) {
        TWriteResult result;
        result.Href = AHref;
        if (href)
            result.Outcome = TWriteOutcome::PreconditionFailed;
        else
            result.Error = {TCalDavErrorKind::Address, 0, QStringLiteral("элемент вне списка задач: %1").arg(AHref)};
        FTransport->Post([ACallback, result] { ACallback(result); });
        return;
    }
    TDavRequest request;
    request.Kind = qstrcmp(AVerb, "DELETE") == 0 ? TDavRequestKind::Delete : TDavRequestKind::Put;
    request.Verb = AVerb;
    request.Url = HrefUrl(FCollection, *href);
    request.Body = ABody;
    if (!ABody.isEmpty()) request.ContentType = QByteArrayLiteral("text/calendar; charset=utf-8");
    request.Headers.emplace_back(ACondition, AValue);
    // The result carries the href as MemberHref returned it, not as the caller wrote it.
    FTransport->Send(std::move(request), [href = *href, ACallback](const TDavReply& AReply) {
        ACallback(WriteResultOf(href, AReply));
    });
}

void TCalDavClient::Cancel()
{
    FTransport->Cancel();
}

void TCalDavClient::SetLogger(TCalDavLogger ALogger)
{
    FTransport->SetLogger(std::move(ALogger));
}

const TRequestCounts& TCalDavClient::Counts() const
{
    return FTransport->Counts();
}

void TCalDavClient::ResetCounts()
{
    FTransport->ResetCounts();
}

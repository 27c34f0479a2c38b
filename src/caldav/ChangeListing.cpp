/*
 * Finds what changed in a collection through a chain of requests, each started from the reply to
 * the one before. The properties may end the chain at once; otherwise sync-collection,
 * calendar-query and PROPFIND are tried in that order, each as the fallback of the one before.
 * Members gather in FChanged and FRemoved on the way, and Done or Fail ends the chain with a
 * single callback.
 */
#include "caldav/ChangeListing.h"

#include "caldav/DavBodies.h"
#include "caldav/DavCollection.h"
#include "caldav/DavHref.h"
#include "caldav/DavRequests.h"
#include "caldav/DavTransport.h"

#include <map>
#include <memory>
#include <set>

namespace {

// A server that keeps truncating is followed this many times, then listed whole.
constexpr int kMostSyncRounds = 50;

// Keeps itself alive while it runs: each request's callback holds a shared_ptr to it, and the
// object goes when the last one is dropped. So it must be made with make_shared, and Start called
// only after that.
class TListing : public std::enable_shared_from_this<TListing> {
public:
    TListing(TDavTransport& ATransport, QUrl ACollection, TSyncMark AKnown,
             std::function<void(const TChangeList&)> ACallback)
        : FTransport(ATransport), FCollection(std::move(ACollection)), FKnown(std::move(AKnown)),
          FCallback(std::move(ACallback))
    {
    }

    void Start()
    {
        ReadCollectionProps(FTransport, FCollection, [self = shared_from_this()](const TCollectionProps& AResult) {
            self->Collection(AResult);
        });
    }

private:
    void Collection(const TCollectionProps& AResult)
    {
        if (AResult.Error) return Fail(AResult.Error);
        if (!TakesTasks(AResult.Props)) return Fail({TCalDavErrorKind::NotTaskCollection, 0, {}});
        // The mark is taken before the members are read, so a change that lands in between can
        // show up again next time rather than be missed.
        FResult.Mark = {AResult.Props.SyncToken, AResult.Props.CTag};
        const bool sameToken = !FKnown.SyncToken.isEmpty() && FKnown.SyncToken == FResult.Mark.SyncToken;
        // The tag counts only when the server gives no token. When it gives one that differs, an
        // equal tag does not end the listing.
        const bool sameTag =
            FResult.Mark.SyncToken.isEmpty() && !FKnown.CTag.isEmpty() && FKnown.CTag == FResult.Mark.CTag;
        if (sameToken || sameTag) {
            FResult.Unchanged = true;
            return Done();
        }
        if (FResult.Mark.SyncToken.isEmpty()) return QueryAll();
        // An empty known token asks sync-collection for every member, which makes the result a
        // full one.
        FResult.Full = FKnown.SyncToken.isEmpty();
        SyncFrom(FKnown.SyncToken, 1);
    }

    void SyncFrom(const QString& AToken, int ARound)
    {
        // The depth is 0 because RFC 6578 sets the scope by the sync-level in the body instead.
        FTransport.Send(XmlRequest(TDavRequestKind::SyncCollection, "REPORT", FCollection, 0, SyncCollectionBody(AToken)),
                        [self = shared_from_this(), ARound](const TDavReply& AReply) { self->Synced(AReply, ARound); });
    }

    void Synced(const TDavReply& AReply, int ARound)
    {
        TCalDavError error;
        const std::optional<TMultistatus> multistatus = MultistatusOf(AReply, error);
        if (!multistatus) {
            // No answer or the password refused: a listing would fare no better.
            if (!AReply.Answered() || IsCredentialsError(error)) return Fail(error);
            Log(TCalDavLogLevel::Warning, QStringLiteral("CalDAV: sync-collection не принят (%1 %2), читается весь список")
                                              .arg(AReply.Status)
                                              .arg(DavErrorConditions(AReply.Body).join(u',')));
            return QueryAll();
        }
        bool truncated = false;
        for (const TDavResponse& response : multistatus->Responses) {
            if (response.Hrefs.isEmpty()) continue;
            // A response for the collection itself is no member; status 507 on it means the server
            // cut the list short.
            if (IsCollectionHref(FCollection, response.Hrefs.front())) {
                truncated = truncated || response.Status == 507;
                continue;
            }
            for (const QString& href : response.Hrefs) {
                const std::optional<QString> member = MemberHref(FCollection, href);
                if (!member) continue;
                // A later round overrides an earlier one: an item changed in round 1 and gone in
                // round 2 ends up only in FRemoved.
                if (response.Status == 404 || response.Status == 410) {
                    FChanged.erase(*member);
                    FRemoved.insert(*member);
                } else {
                    FRemoved.erase(*member);
                    FChanged[*member] = response.Props.ETag;
                }
            }
        }
        if (!multistatus->SyncToken.isEmpty()) FResult.Mark.SyncToken = multistatus->SyncToken;
        // ARound starts at 1, so at most 50 sync requests are sent. A 50th reply that is still
        // truncated, or a truncated one without a token to go on from, leads to the full listing.
        if (truncated && ARound < kMostSyncRounds && !multistatus->SyncToken.isEmpty())
            return SyncFrom(multistatus->SyncToken, ARound + 1);
        if (truncated) return QueryAll();
        Done();
    }

    void QueryAll()
    {
        FResult.Full = true;
        // Earlier sync rounds may have left partial entries; a full listing starts afresh and
        // shows removals only by absence.
        FChanged.clear();
        FRemoved.clear();
        FTransport.Send(XmlRequest(TDavRequestKind::CalendarQuery, "REPORT", FCollection, 1, TodoQueryBody()),
                        [self = shared_from_this()](const TDavReply& AReply) { self->Queried(AReply); });
    }

    void Queried(const TDavReply& AReply)
    {
        TCalDavError error;
        const std::optional<TMultistatus> multistatus = MultistatusOf(AReply, error);
        if (!multistatus) {
            if (!AReply.Answered() || IsCredentialsError(error)) return Fail(error);
            Log(TCalDavLogLevel::Warning,
                QStringLiteral("CalDAV: calendar-query не принят (%1), список читается через PROPFIND").arg(AReply.Status));
            return ReadMembers(FTransport, FCollection,
                               [self = shared_from_this()](const TMembers& AMembers) { self->Listed(AMembers); });
        }
        TakeMembers(multistatus->Responses);
        Done();
    }

    // PROPFIND has no component filter, so only sub-collections are sorted out here.
    void Listed(const TMembers& AMembers)
    {
        if (AMembers.Error) return Fail(AMembers.Error);
        std::vector<TDavResponse> items;
        for (const TDavResponse& member : AMembers.Members)
            if (!member.Props.IsCollection) items.push_back(member);
        TakeMembers(items);
        Done();
    }

    void TakeMembers(const std::vector<TDavResponse>& AResponses)
    {
        for (const TDavResponse& response : AResponses) {
            if (response.Status >= 300 || response.Hrefs.isEmpty()) continue;
            if (const std::optional<QString> member = MemberHref(FCollection, response.Hrefs.front()))
                FChanged[*member] = response.Props.ETag;
        }
    }

    void Done()
    {
        for (const auto& [href, etag] : FChanged) FResult.Changed.push_back({href, etag});
        FResult.Removed.assign(FRemoved.begin(), FRemoved.end());
        FCallback(FResult);
    }

    // Uses a fresh result, so neither the members gathered so far nor the new mark reach the
    // caller along with an error.
    void Fail(const TCalDavError& AError)
    {
        TChangeList result;
        result.Error = AError;
        FCallback(result);
    }

    void Log(TCalDavLogLevel ALevel, const QString& AText) const
    {
        // An empty std::function throws when called, hence the test.
        if (FTransport.Logger()) FTransport.Logger()(ALevel, AText);
    }

    // Not owned: the transport has to outlive the listing.
    TDavTransport& FTransport;
    QUrl FCollection;
    TSyncMark FKnown;
    std::function<void(const TChangeList&)> FCallback;
    TChangeList FResult;
    std::map<QString, QString> FChanged; // href -> ETag
    std::set<QString> FRemoved;
};

} // namespace

void ListChanges(TDavTransport& ATransport, const QUrl& ACollection, const TSyncMark& AKnown,
                 std::function<void(const TChangeList&)> ACallback)
{
    std::make_shared<TListing>(ATransport, ACollection, AKnown, std::move(ACallback))->Start();
}

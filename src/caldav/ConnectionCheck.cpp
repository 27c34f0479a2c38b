/*
 * Checks whether the address is a collection that takes tasks and, if not, looks for some that do.
 * The search goes through the members of the address and then, by way of the user's principal,
 * through the calendar home, and it stops once task collections are found. Each step starts from
 * the reply to the one before, and Finish ends every path with one callback.
 */
#include "caldav/ConnectionCheck.h"

#include "caldav/DavBodies.h"
#include "caldav/DavCollection.h"
#include "caldav/DavHref.h"
#include "caldav/DavRequests.h"
#include "caldav/DavTransport.h"

#include <memory>

namespace {

// Kept alive by the shared_ptr that each pending callback holds, so it must be created with
// make_shared before Start.
class TCheck : public std::enable_shared_from_this<TCheck> {
public:
    TCheck(TDavTransport& ATransport, QUrl ACollection, std::function<void(const TConnectionCheck&)> ACallback)
        : FTransport(ATransport), FCollection(std::move(ACollection)), FCallback(std::move(ACallback))
    {
    }

    void Start()
    {
        ReadCollectionProps(FTransport, FCollection,
                            [self = shared_from_this()](const TCollectionProps& AResult) { self->Collection(AResult); });
    }

private:
    void Collection(const TCollectionProps& AResult)
    {
        if (AResult.Error) return Finish(AResult.Error);
        if (TakesTasks(AResult.Props)) {
            FResult.DisplayName = AResult.Props.DisplayName;
            FResult.Mark = {AResult.Props.SyncToken, AResult.Props.CTag};
            return Finish({});
        }
        // Something that is no collection has no members to search, so the principal is asked at
        // once.
        if (!AResult.Props.IsCollection) return AskPrincipal();
        SearchIn(FCollection, false);
    }

    // The task collections among AHome's members; the principal's home is
    // asked next when none is found and AIsLast is false.
    void SearchIn(const QUrl& AHome, bool AIsLast)
    {
        ReadMembers(FTransport, AHome, [self = shared_from_this(), AIsLast](const TMembers& AMembers) {
            // These addresses end up in the words shown to the user, so RemoveUserInfo leaves out
            // any user name or password in them.
            for (const TDavResponse& member : AMembers.Members)
                if (TakesTasks(member.Props) && !member.Hrefs.isEmpty())
                    self->FResult.TaskCollections.push_back(
                        HrefUrl(self->FCollection, member.Hrefs.front()).toDisplayString(QUrl::RemoveUserInfo));
            if (!self->FResult.TaskCollections.isEmpty() || AIsLast) return self->NotTasks();
            self->AskPrincipal();
        });
    }

    // The user's principal, then its calendar home, each on the same server.
    void AskPrincipal()
    {
        // Capturing this is enough: AskHref's reply callback holds self while it calls these
        // lambdas.
        AskHref(FCollection, PrincipalPropfindBody(), &TDavProps::CurrentUserPrincipal, [this](const QUrl& APrincipal) {
            AskHref(APrincipal, HomePropfindBody(), &TDavProps::CalendarHome,
                    [this](const QUrl& AHome) { SearchIn(AHome, true); });
        });
    }

    // The href in AProperty of AUrl's PROPFIND reply, resolved, to AThen;
    // the search ends when there is none.
    void AskHref(const QUrl& AUrl, QByteArray ABody, QString TDavProps::*AProperty,
                 std::function<void(const QUrl&)> AThen)
    {
        FTransport.Send(XmlRequest(TDavRequestKind::Propfind, "PROPFIND", AUrl, 0, std::move(ABody)),
                        [self = shared_from_this(), AUrl, AProperty, AThen](const TDavReply& AReply) {
                            // A failure here is not reported as such: the address is already known
                            // not to be a task collection, and the check ends with that finding.
                            TCalDavError ignored;
                            QString href;
                            if (const std::optional<TMultistatus> multistatus = MultistatusOf(AReply, ignored))
                                for (const TDavResponse& response : multistatus->Responses)
                                    if (href.isEmpty()) href = response.Props.*AProperty;
                            const QUrl url = href.isEmpty() ? QUrl() : HrefUrl(AUrl, href);
                            // A principal or home on another origin ends the search, and no
                            // request is sent to it.
                            if (url.isEmpty() || !SameOrigin(url, self->FCollection)) return self->NotTasks();
                            AThen(url);
                        });
    }

    void NotTasks() { Finish({TCalDavErrorKind::NotTaskCollection, 0, {}}); }

    void Finish(const TCalDavError& AError)
    {
        FResult.Error = AError;
        // Error has to be set first, because DescribeCheck reads it to choose between the words
        // for success and failure.
        FResult.Text = DescribeCheck(FResult, FCollection.host());
        FCallback(FResult);
    }

    TDavTransport& FTransport;
    QUrl FCollection;
    std::function<void(const TConnectionCheck&)> FCallback;
    TConnectionCheck FResult;
};

} // namespace

void CheckCollection(TDavTransport& ATransport, const QUrl& ACollection,
                     std::function<void(const TConnectionCheck&)> ACallback)
{
    std::make_shared<TCheck>(ATransport, ACollection, std::move(ACallback))->Start();
}

QString DescribeCheck(const TConnectionCheck& ACheck, const QString& AHost)
{
    if (ACheck.Ok())
        return ACheck.DisplayName.isEmpty()
                   ? QStringLiteral("Соединение установлено, список задач найден")
                   : QStringLiteral("Соединение установлено, список задач \"%1\" найден").arg(ACheck.DisplayName);
    QString text = DescribeCalDavError(ACheck.Error, AHost);
    // Addresses A and B follow the error's sentence as "A, B"; when the search found none, the
    // sentence stands alone.
    if (!ACheck.TaskCollections.isEmpty())
        text += QStringLiteral(". Списки задач на сервере: %1").arg(ACheck.TaskCollections.join(QStringLiteral(", ")));
    return text;
}

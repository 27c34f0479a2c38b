#include "caldav/ConnectionCheck.h"

#include "caldav/DavBodies.h"
#include "caldav/DavCollection.h"
#include "caldav/DavHref.h"
#include "caldav/DavRequests.h"
#include "caldav/DavTransport.h"

#include <memory>

namespace {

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
        FPrincipal = AResult.Props.CurrentUserPrincipal;
        if (!AResult.Props.IsCollection) return LookAtPrincipal();
        SearchIn(FCollection, false);
    }

    // The task collections among AHome's members; the principal's home is
    // asked next when none is found and AIsLast is false.
    void SearchIn(const QUrl& AHome, bool AIsLast)
    {
        ReadMembers(FTransport, AHome, [self = shared_from_this(), AIsLast](const TMembers& AMembers) {
            for (const TDavResponse& member : AMembers.Members)
                if (TakesTasks(member.Props) && !member.Hrefs.isEmpty())
                    self->FResult.TaskCollections.push_back(
                        HrefUrl(self->FCollection, member.Hrefs.front()).toDisplayString(QUrl::RemoveUserInfo));
            if (!self->FResult.TaskCollections.isEmpty() || AIsLast) return self->NotTasks();
            self->LookAtPrincipal();
        });
    }

    void LookAtPrincipal()
    {
        const QUrl principal = FPrincipal.isEmpty() ? QUrl() : HrefUrl(FCollection, FPrincipal);
        if (principal.isEmpty() || !SameOrigin(principal, FCollection)) return NotTasks();
        FTransport.Send(XmlRequest(TDavRequestKind::Propfind, "PROPFIND", principal, 0, HomePropfindBody()),
                        [self = shared_from_this(), principal](const TDavReply& AReply) {
                            TCalDavError ignored;
                            const std::optional<TMultistatus> multistatus = MultistatusOf(AReply, ignored);
                            QString home;
                            if (multistatus)
                                for (const TDavResponse& response : multistatus->Responses)
                                    if (home.isEmpty()) home = response.Props.CalendarHome;
                            const QUrl homeUrl = home.isEmpty() ? QUrl() : HrefUrl(principal, home);
                            if (homeUrl.isEmpty() || !SameOrigin(homeUrl, self->FCollection)) return self->NotTasks();
                            self->SearchIn(homeUrl, true);
                        });
    }

    void NotTasks() { Finish({TCalDavErrorKind::NotTaskCollection, 0, {}}); }

    void Finish(const TCalDavError& AError)
    {
        FResult.Error = AError;
        FResult.Text = DescribeCheck(FResult, FCollection.host());
        FCallback(FResult);
    }

    TDavTransport& FTransport;
    QUrl FCollection;
    std::function<void(const TConnectionCheck&)> FCallback;
    QString FPrincipal;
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
    if (!ACheck.TaskCollections.isEmpty())
        text += QStringLiteral(". Списки задач на сервере: %1").arg(ACheck.TaskCollections.join(QStringLiteral(", ")));
    return text;
}

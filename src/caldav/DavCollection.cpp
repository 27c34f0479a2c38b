/*
 * Both reads take the same path: a body from DavBodies goes through XmlRequest into the transport,
 * and MultistatusOf turns the reply into responses or fills the result's Error. IsCollectionHref
 * then tells the collection's own response from those of its members: one read keeps the match,
 * the other drops it. Success and failure reach the caller through the same callback, which never
 * runs if the transport is cancelled first.
 */
#include "caldav/DavCollection.h"

#include "caldav/DavBodies.h"
#include "caldav/DavHref.h"
#include "caldav/DavRequests.h"
#include "caldav/DavTransport.h"

// An absent component list accepts tasks, but a list that is present and empty does not. The exact
// comparison relies on the XML reader having uppercased the names.
bool TakesTasks(const TDavProps& AProps)
{
    return AProps.IsCalendar && (!AProps.Components || AProps.Components->contains(QStringLiteral("VTODO")));
}

void ReadCollectionProps(TDavTransport& ATransport, const QUrl& AUrl,
                         std::function<void(const TCollectionProps&)> ACallback)
{
    // AUrl and ACallback are captured by value, since the reply arrives after this function has
    // returned.
    ATransport.Send(XmlRequest(TDavRequestKind::Propfind, "PROPFIND", AUrl, 0, CollectionPropfindBody()), [AUrl, ACallback](const TDavReply& AReply) {
        TCollectionProps result;
        const std::optional<TMultistatus> multistatus = MultistatusOf(AReply, result.Error);
        if (multistatus) {
            // A depth 0 reply describes the collection; a server may name it
            // differently (no trailing slash), so a lone response counts too.
            const TDavResponse* found = nullptr;
            for (const TDavResponse& response : multistatus->Responses)
                for (const QString& href : response.Hrefs)
                    if (!found && IsCollectionHref(AUrl, href)) found = &response;
            if (!found && multistatus->Responses.size() == 1) found = &multistatus->Responses.front();
            if (found)
                result.Props = found->Props;
            else
                result.Error = {TCalDavErrorKind::Reply, AReply.Status, QStringLiteral("нет свойств коллекции")};
        }
        ACallback(result);
    });
}

void ReadMembers(TDavTransport& ATransport, const QUrl& AUrl, std::function<void(const TMembers&)> ACallback)
{
    ATransport.Send(XmlRequest(TDavRequestKind::Propfind, "PROPFIND", AUrl, 1, MembersPropfindBody()), [AUrl, ACallback](const TDavReply& AReply) {
        TMembers result;
        const std::optional<TMultistatus> multistatus = MultistatusOf(AReply, result.Error);
        // Only a response's first href is compared, and one without hrefs is dropped because
        // nothing could address it. Empty Members with no Error means the collection has no
        // members.
        if (multistatus)
            for (const TDavResponse& response : multistatus->Responses)
                if (!response.Hrefs.isEmpty() && !IsCollectionHref(AUrl, response.Hrefs.front()))
                    result.Members.push_back(response);
        ACallback(result);
    });
}

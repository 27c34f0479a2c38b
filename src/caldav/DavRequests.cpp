/*
 * Builds the XML requests and reduces each reply to a multistatus or an error, so callers test one
 * optional.
 */
#include "caldav/DavRequests.h"

TDavRequest XmlRequest(TDavRequestKind AKind, const char* AVerb, const QUrl& AUrl, int ADepth, QByteArray ABody)
{
    return {AKind, QByteArray(AVerb), AUrl, ADepth, std::move(ABody), QByteArrayLiteral("application/xml; charset=utf-8"), {}};
}

std::optional<TMultistatus> MultistatusOf(const TDavReply& AReply, TCalDavError& AError)
{
    // The transport's error goes first because a reply can carry both: a 401 without a user keeps
    // its status and has NoCredentials set.
    if (AReply.Error) {
        AError = AReply.Error;
        return std::nullopt;
    }
    if (AReply.Status != 207) {
        AError = StatusError(AReply);
        return std::nullopt;
    }
    std::optional<TMultistatus> multistatus = ParseMultistatus(AReply.Body);
    if (!multistatus) AError = {TCalDavErrorKind::Reply, AReply.Status, QStringLiteral("не multistatus")};
    return multistatus;
}

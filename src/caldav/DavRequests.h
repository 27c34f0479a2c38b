#pragma once
// What the client's operations share around the transport: an XML request of
// one kind, and the multistatus of a reply (or the error the reply stands
// for).
#include "caldav/DavTransport.h"
#include "caldav/DavXml.h"

#include <optional>

TDavRequest XmlRequest(TDavRequestKind AKind, const char* AVerb, const QUrl& AUrl, int ADepth, QByteArray ABody);

// The multistatus of a 207 reply; none, with AError set, for no answer,
// another status or an unreadable body.
std::optional<TMultistatus> MultistatusOf(const TDavReply& AReply, TCalDavError& AError);

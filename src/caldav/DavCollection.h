#pragma once
// The first step of every sync and of the connection check: the collection's
// own properties (PROPFIND, depth 0), and whether it is a task collection.
#include "caldav/CalDavError.h"
#include "caldav/DavXml.h"

#include <QUrl>

#include <functional>

class TDavTransport;

// A calendar that takes VTODO (one that names no components takes all).
bool TakesTasks(const TDavProps& AProps);

struct TCollectionProps {
    TCalDavError Error; // no answer, an unexpected status, an unreadable reply
    TDavProps Props;
};

// Asks AUrl for its properties; ACallback gets them, or the error.
void ReadCollectionProps(TDavTransport& ATransport, const QUrl& AUrl,
                         std::function<void(const TCollectionProps&)> ACallback);

// The members of AUrl (PROPFIND, depth 1): hrefs as the server sent them,
// with their properties, the collection itself left out.
struct TMembers {
    TCalDavError Error;
    std::vector<TDavResponse> Members;
};
void ReadMembers(TDavTransport& ATransport, const QUrl& AUrl, std::function<void(const TMembers&)> ACallback);

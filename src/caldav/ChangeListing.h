#pragma once
// What changed in the collection since a sync mark, in as few requests as
// the server allows: its properties first (one request: an unchanged token
// or tag ends there), then the changes by sync-collection (RFC 6578) with the
// stored token, following truncated replies. A server without it, or one
// that refuses the token, gets a full listing instead: calendar-query for
// VTODO, or PROPFIND depth 1 where that is refused too.
#include "caldav/CalDavTypes.h"

#include <QUrl>

#include <functional>

class TDavTransport;

void ListChanges(TDavTransport& ATransport, const QUrl& ACollection, const TSyncMark& AKnown,
                 std::function<void(const TChangeList&)> ACallback);

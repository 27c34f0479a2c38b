#pragma once
// The XML bodies of the requests the client sends (RFC 4918 PROPFIND,
// RFC 6578 sync-collection, RFC 4791 calendar-query and calendar-multiget),
// written with QXmlStreamWriter so every href and token is
// escaped.
#include <QByteArray>
#include <QString>
#include <QStringList>

// PROPFIND of a collection's own properties: kind, components, tags, name.
QByteArray CollectionPropfindBody();
// PROPFIND of the user's principal (asked apart: a server without
// authentication may answer it with 401).
QByteArray PrincipalPropfindBody();
// PROPFIND of where the user's calendars are (on a principal).
QByteArray HomePropfindBody();
// PROPFIND depth 1: every member's kind and ETag (and a calendar's components).
QByteArray MembersPropfindBody();
// sync-collection with ASyncToken ("" for the first sync), asking for ETags.
QByteArray SyncCollectionBody(const QString& ASyncToken);
// calendar-query for every VTODO, asking for ETags.
QByteArray TodoQueryBody();
// calendar-multiget of AHrefs, asking for ETags and the items.
QByteArray MultigetBody(const QStringList& AHrefs);

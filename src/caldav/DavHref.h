#pragma once
// Addresses of the items of one collection. A UID comes from outside (another
// client, an imported file), so it never shapes a path by itself: it becomes
// a file name only when it is made of plain characters, and is hashed
// otherwise, since servers decode "%2F" back into "/" and refuse or misplace
// names such as "..". Hrefs a server sends are taken only when they name a
// direct member of the collection on the same server, so no reply can point
// a write or a password elsewhere.
#include <QString>
#include <QUrl>

#include <optional>

// The file name of the item with AUid: "<AUid>.ics" for a UID of letters,
// digits and "-_.@" (not starting with "." and at most 128 characters), else
// "zm-<hash of AUid>.ics". The same UID always gives the same name.
QString ItemFileName(const QString& AUid);

// The href (percent-encoded absolute path) of AUid's item in ACollection.
QString ItemHref(const QUrl& ACollection, const QString& AUid);

// AHref as a server sent it (absolute path or URL), as the percent-encoded
// absolute path of a direct member of ACollection; none when it names the
// collection itself, anything outside it, or another server.
std::optional<QString> MemberHref(const QUrl& ACollection, const QString& AHref);

// True when AHref names ACollection itself.
bool IsCollectionHref(const QUrl& ACollection, const QString& AHref);

// The full URL of a member's href, for a request.
QUrl HrefUrl(const QUrl& ACollection, const QString& AHref);

// Scheme, host and port equal: a password may go to AUrl.
bool SameOrigin(const QUrl& AFirst, const QUrl& ASecond);

#pragma once
// Reading the XML replies of a WebDAV server: a multistatus (PROPFIND and
// REPORT replies) and the precondition names of an error body. Elements are
// known by namespace and local name, whatever prefixes the server chose;
// what is not known is skipped, and a reply that is not well-formed XML reads
// as none.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

inline constexpr const char* kDavNamespace = "DAV:";
inline constexpr const char* kCalDavNamespace = "urn:ietf:params:xml:ns:caldav";
inline constexpr const char* kCalendarServerNamespace = "http://calendarserver.org/ns/";

// The properties of one resource that came with a 2xx status.
struct TDavProps {
    bool IsCollection = false;
    bool IsCalendar = false;
    // The component names the calendar accepts; none when not reported
    // (a calendar that does not say accepts every kind).
    std::optional<QStringList> Components;
    QString ETag;
    QString CTag;
    QString SyncToken;
    QString DisplayName;
    QString CurrentUserPrincipal; // href
    QString CalendarHome;         // href
    std::optional<QByteArray> CalendarData;
};

struct TDavResponse {
    QStringList Hrefs;
    int Status = 0; // the response's own status line (a removed member: 404), 0 when none
    TDavProps Props;
};

struct TMultistatus {
    std::vector<TDavResponse> Responses;
    QString SyncToken; // sync-collection's new token
};

std::optional<TMultistatus> ParseMultistatus(const QByteArray& AXml);

// The local names of the conditions in a DAV:error body ("valid-sync-token").
QStringList DavErrorConditions(const QByteArray& AXml);

// 404 from "HTTP/1.1 404 Not Found"; 0 when it is not a status line.
int StatusOfLine(const QString& ALine);

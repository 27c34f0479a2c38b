#pragma once
// What went wrong in a request to the server, as a kind the sync engine acts
// on and words the window shows (Russian, like the program's other texts).
#include <QString>

enum class TCalDavErrorKind {
    None,
    Address,           // the address is not one a request can go to
    Host,              // no such server name
    Connection,        // refused, reset, unreachable
    Timeout,           // no whole reply within the request's time
    Certificate,       // the server's certificate was not accepted
    Password,          // 401: user or password not accepted
    NoCredentials,     // 401 while no user is set
    Access,            // 403
    NotFound,          // 404 or 410 at the collection
    NotTaskCollection, // there, but not a calendar that takes VTODO
    Redirect,          // the server sends elsewhere; the user sets that address
    Server,            // any other status the request did not expect
    Reply,             // a reply that could not be read (not a multistatus, too large)
    Canceled,          // the client was stopped
};

struct TCalDavError {
    TCalDavErrorKind Kind = TCalDavErrorKind::None;
    int HttpStatus = 0; // the status when the server answered
    QString Detail;     // the host, the certificate's complaint, the status text, the redirect target...

    explicit operator bool() const { return Kind != TCalDavErrorKind::None; }
};

// The server wants a user and password it did not get or did not take:
// asking again with the same ones cannot help.
inline bool IsCredentialsError(const TCalDavError& AError)
{
    return AError.Kind == TCalDavErrorKind::Password || AError.Kind == TCalDavErrorKind::NoCredentials;
}

// The words for AError ("" for none). AHost names the server in them.
QString DescribeCalDavError(const TCalDavError& AError, const QString& AHost);

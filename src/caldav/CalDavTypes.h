#pragma once
// What the client hands the sync engine: items by href and ETag, a
// collection's sync mark, and the result of each operation. Hrefs are
// percent-encoded absolute paths of direct members of the collection.
#include "caldav/CalDavError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// What the last completed sync saw of the collection: its sync token
// (RFC 6578) and its tag (getctag); either may be empty.
struct TSyncMark {
    QString SyncToken;
    QString CTag;
    bool operator==(const TSyncMark&) const = default;
};

struct TDavItemRef {
    QString Href;
    QString ETag;
    bool operator==(const TDavItemRef&) const = default;
};

struct TDavItem {
    QString Href;
    QString ETag;
    QByteArray Data; // the iCalendar text as the server holds it
};

struct TChangeList {
    TCalDavError Error;
    // Nothing changed since the mark given: Changed and Removed are empty.
    bool Unchanged = false;
    // Changed holds every member (a first sync, or a listing after the token
    // was refused): a known item not in it is gone from the server.
    bool Full = false;
    std::vector<TDavItemRef> Changed; // new or changed members
    std::vector<QString> Removed;     // members gone since the mark (when not Full)
    TSyncMark Mark;                   // to keep once these changes are applied
};

struct TFetchResult {
    TCalDavError Error;            // set when a batch failed; Items holds what came
    std::vector<TDavItem> Items;
    std::vector<QString> Missing;  // asked for, but gone from the server
};

enum class TWriteOutcome {
    Done,
    PreconditionFailed, // 412: the item changed (If-Match) or exists (If-None-Match) on the server
    Gone,               // 404/410: the item is no longer there
    Failed,             // see Error
};

struct TWriteResult {
    TWriteOutcome Outcome = TWriteOutcome::Failed;
    TCalDavError Error;
    QString Href;
    QString ETag; // the new ETag when the server sent one; empty means: fetch to learn it
};

struct TConnectionCheck {
    TCalDavError Error;
    QString Text;               // what the window shows, in words
    QString DisplayName;        // of the task collection, when found
    QStringList TaskCollections; // other addresses on the server that hold tasks, when the address did not
    TSyncMark Mark;

    bool Ok() const { return !Error; }
};

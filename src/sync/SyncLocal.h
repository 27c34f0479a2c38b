#pragma once
// What a sync needs of the local side, as a small interface of its own: the
// tasks with their UIDs and what the last sync left of each (the item's
// address, its ETag and the VTODO both sides had: the merge base), the
// tombstones of synced tasks deleted here, and the collection's sync mark.
// The program implements it over its task list and identity registry; tests
// implement it in memory.
#include "caldav/CalDavTypes.h"
#include "frames/TaskFields.h"
#include "ical/VTodo.h"

#include <optional>
#include <string>
#include <vector>

// Where a task stands on the server after the last sync that wrote or read it.
struct TSyncState {
    QString Href;
    QString ETag;
    TVTodo Base; // the VTODO as the server held it then
    bool operator==(const TSyncState&) const = default;
};

struct TLocalEntry {
    std::string Uid;
    // The task's values now; none for a VTODO kept but not listed (completed
    // or cancelled elsewhere).
    std::optional<TTaskFields> Fields;
    std::optional<TSyncState> State; // none: never on the server
    // The VTODO known for a task never synced (an imported one): what the
    // task list does not show of it goes to the server with it.
    TVTodo Known;
};

// A synced task deleted here, until the server's copy is deleted too.
struct TLocalTombstone {
    std::string Uid;
    TSyncState State;
};

// One change the sync makes on the local side.
struct TLocalUpdate {
    enum class TKind {
        Listed,   // the task with Uid holds Fields (added when there is none, a tombstone of it forgotten)
        Unlisted, // kept as a VTODO that is not listed (a listed task of Uid leaves the list)
        Gone,     // nothing of Uid stays: the task, its unlisted VTODO and its tombstone
    };
    TKind Kind = TKind::Listed;
    std::string Uid;
    TTaskFields Fields;              // Listed
    std::optional<TSyncState> State; // Listed, Unlisted: the new sync state; none keeps it
};

class ISyncLocal {
public:
    virtual ~ISyncLocal() = default;

    // Listed tasks and unlisted VTODOs, each UID once.
    virtual std::vector<TLocalEntry> Entries() const = 0;
    virtual std::vector<TLocalTombstone> Tombstones() const = 0;
    virtual TSyncMark Mark() const = 0;

    // Every update as one change of the task list (one step of its history,
    // from the sync).
    virtual void Apply(const std::vector<TLocalUpdate>& AUpdates) = 0;
    // The task's (or unlisted VTODO's) place on the server after a write;
    // its values stay as they are.
    virtual void Remember(const std::string& AUid, const TSyncState& AState) = 0;
    virtual void ForgetTombstone(const std::string& AUid) = 0;
    virtual void SetMark(const TSyncMark& AMark) = 0;
};

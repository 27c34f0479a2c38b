#pragma once
// What one sync does for one UID, decided from the local entry (or
// tombstone), the last synced VTODO and the server's item, with the
// three-way merge of caldav/TaskMerge.h: the local updates, the writes to the
// server, and a conflict copy when a field changed on both sides. Plain
// values in and out; the run carries them out.
#include "sync/SyncLocal.h"

#include <optional>
#include <string>
#include <vector>

// What the server holds for the UID, as far as this run knows.
struct TRemoteSide {
    enum class TKind {
        Unchanged, // as at the last sync (or never there, when the entry has no sync state)
        Changed,   // fetched in this run: Href, ETag, Todo
        Removed,   // gone since the last sync
    };
    TKind Kind = TKind::Unchanged;
    QString Href;
    QString ETag;
    TVTodo Todo;
};

struct TWriteStep {
    enum class TKind { PutNew, PutUpdate, Remove };
    TKind Kind = TKind::PutNew;
    std::string Uid;
    QString Href; // PutUpdate, Remove
    QString ETag; // PutUpdate, Remove: the version the merge saw
    TVTodo Todo;  // PutNew, PutUpdate
};

struct TTaskPlan {
    std::vector<TLocalUpdate> Local;
    std::vector<TWriteStep> Writes;
    int Received = 0;     // local changes of a task's values or of the list from the server
    bool Conflict = false; // a conflict copy is among the updates
};

struct TPlanInput {
    std::string Uid;
    const TLocalEntry* Entry = nullptr;        // the listed task or unlisted VTODO, if any
    const TLocalTombstone* Tombstone = nullptr; // the deleted task, if any
    TRemoteSide Remote;
    // The server lost the item and the user chose to keep the task: it goes
    // back up as new instead of being deleted here.
    bool KeepLost = false;
};

TTaskPlan PlanTask(const TPlanInput& AInput);

// True when the entry's values differ from its last synced VTODO's, or it
// was never synced: it has something to send.
bool HasLocalChange(const TLocalEntry& AEntry);

#pragma once
// The three-way merge of one task between this program and the server, field
// by field over its five values, against the version both sides had after
// the last sync (the base). No edit is lost: a field changed on one side takes
// that side's value; a field changed on both sides to different values keeps
// the local value, and the server's version comes back as a conflict copy (a
// new task beside it whose title ends in " (конфликт)"); an edit beats a
// delete on either side. Plain values in, plain values out: the sync engine
// applies the result through the task list and the client.
#include "frames/TaskFields.h"

#include <optional>
#include <string>
#include <vector>

inline constexpr std::u16string_view kConflictSuffix = u" (конфликт)";

enum class TTaskField { Name, Title, Description, Start, End };

// What one side must do to reach the merged version.
enum class TSideChange {
    None,   // it already holds the merged version (or both lack the task)
    Write,  // add or update it to the merged version
    Delete, // delete the task there
};

struct TMergeResult {
    std::optional<TTaskFields> Merged; // none: the task is gone on both sides
    TSideChange Local = TSideChange::None;
    TSideChange Remote = TSideChange::None;
    // The server's version as a new local task, when a field changed on both
    // sides; it syncs like any new task.
    std::optional<TTaskFields> ConflictCopy;
    std::vector<TTaskField> ConflictFields;
};

// ABase: the version of the last sync, none for a task never synced. ALocal,
// ARemote: the versions now, none where the task is absent (deleted, or not
// yet there).
TMergeResult MergeTask(const std::optional<TTaskFields>& ABase, const std::optional<TTaskFields>& ALocal,
                       const std::optional<TTaskFields>& ARemote);

// Equal values; date-times within half a second are equal (a trip through
// iCalendar keeps whole seconds).
bool SameTaskFields(const TTaskFields& AFirst, const TTaskFields& ASecond);

// The guard against a server that lost its data: deleting local tasks
// because the server no longer has them needs the user's confirmation when
// the collection came back empty, or when more than half of at least ten
// items it held at the last sync are gone.
struct TDeletionCheck {
    bool NeedsConfirmation = false;
    bool Emptied = false; // the collection lists nothing any more
    int Known = 0;        // items the last sync saw on the server
    int Lost = 0;         // of them, gone now
};

inline constexpr int kMassDeletionFloor = 10;

TDeletionCheck CheckServerDeletions(int AKnown, int ALost, int APresentNow);

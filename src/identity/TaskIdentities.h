#pragma once
// The one owner of the tasks' identities: an entry (UID, the last VTODO
// known, later state as X-ZM- properties) for every row of the task list,
// keyed by the row's task key, and what the side file keeps beside them:
// completed and cancelled VTODOs, tombstones of deleted tasks a server knows,
// and the file's own properties.
//
// It watches the list: a row inserted gets a new UID at once, unless it is a
// row coming back (undo of a delete, redo of an add), which gets its entry
// back; a row deleted from a server-known entry (X-ZM-ETAG) leaves a
// tombstone until ForgetTombstone; a load gives every row a new entry until
// Adopt matches the saved ones. Edits change nothing here: the record values
// an entry keeps are the row's, taken when the text is made.
//
// The side file is saved from Text(): after the task file whenever the list
// changed, alone when only Revision() did; a damaged or missing one is an
// empty one.
#include "ical/TaskIdentity.h"
#include "platform/LargePages.h"
#include "tasklist/TaskListModel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A deleted task a server still has, kept so a sync deletes it there and
// never brings it back.
struct TTaskTombstone {
    std::string Uid;
    TContentLines Properties; // its entry's X-ZM- lines (X-ZM-ETAG, X-ZM-HREF, ...)

    std::optional<std::string> Property(std::string_view AName) const;
    bool operator==(const TTaskTombstone&) const = default;
};

class TTaskIdentities : private TTaskListObserver {
public:
    // The side file's place beside the task file.
    static constexpr const char* FilePath = "DataBase/tasks.ids";
    // The property that marks an entry as known to a server.
    static constexpr std::string_view ServerTag = "X-ZM-ETAG";

    explicit TTaskIdentities(TTaskListModel& AModel);
    ~TTaskIdentities();
    TTaskIdentities(const TTaskIdentities&) = delete;
    TTaskIdentities& operator=(const TTaskIdentities&) = delete;

    // The side file as read, after the model loaded the task file: its
    // entries found again for the rows (MatchIdentities); a synced entry
    // whose record vanished between runs becomes a tombstone.
    void Adopt(TIdentityFile AFile);
    // The same from the side file's text, keeping of each entry only what
    // the registry holds; a text that is no side file is an empty one.
    void AdoptText(std::string_view ASideFile);

    // The row's UID; one is made and kept for a key the list has without one.
    // Empty for a key the list does not have.
    std::string UidOf(TTaskKey AKey) const;
    // The row with that UID; 0 when none.
    TTaskKey KeyOf(std::string_view AUid) const;
    // A copy of the row's entry (its Record left empty: the row holds the
    // values); none for a key the list does not have.
    std::optional<TTaskIdentity> Find(TTaskKey AKey) const;
    // The last VTODO known for the row (after an import or a sync).
    void SetTodo(TTaskKey AKey, TVTodo ATodo);

    std::optional<std::string> Property(TTaskKey AKey, std::string_view AName) const;
    // nullopt removes it.
    void SetProperty(TTaskKey AKey, std::string_view AName, std::optional<std::string> AValue);
    std::optional<std::string> FileProperty(std::string_view AName) const;
    void SetFileProperty(std::string_view AName, std::optional<std::string> AValue);

    // Completed and cancelled VTODOs, kept so they never come back as new.
    const std::vector<TTaskIdentity>& Unlisted() const { return FUnlisted; }
    // Replaces one with the same UID.
    void AddUnlisted(TTaskIdentity AIdentity);
    void RemoveUnlisted(std::string_view AUid);

    const std::vector<TTaskTombstone>& Tombstones() const { return FTombstones; }
    void ForgetTombstone(std::string_view AUid);

    // Goes up with every change of what only the side file holds.
    std::uint64_t Revision() const { return FRevision; }
    // Called after each such change (to have it saved).
    void SetChanged(std::function<void()> AChanged) { FChanged = std::move(AChanged); }

    // The side file's text, the rows' values as they are now.
    TLargeText Text() const;

private:
    // A row's entry. Most rows have nothing but a UID made here, a UUID kept
    // as its 16 bytes; a row with more (another UID, a VTODO, later state)
    // keeps a whole identity.
    struct TRow {
        TTaskKey Key = 0;
        TUuidBytes Uuid{};
        std::unique_ptr<TTaskIdentity> Rich;
    };

    class TReading;
    void Adopt(TReading& AReading, const TContentLines& AOther);
    void TasksChanging(const TTaskListChange& AChange) noexcept override;
    void TasksChanged(const TTaskListChange& AChange) noexcept override;
    void RowsInserted(int ARow, int ACount);
    void RowsRemoving(int ARow, int ACount, TChangeSource ASource);
    void Clear();
    // The row's entry, made with a new UID for a row of the list without
    // one; none for a key the list does not have.
    TRow* Entry(TTaskKey AKey) const;
    TRow* Found(TTaskKey AKey) const;
    // The entry as a whole identity, to be changed.
    TTaskIdentity& Rich(TRow& ARow) const;
    static TRow RowOf(TTaskKey AKey, TTaskIdentity AIdentity);
    static TTaskIdentity IdentityOf(const TRow& ARow);
    static std::string UidOf(const TRow& ARow);
    void Put(TRow ARow) const;
    TRow Take(TTaskKey AKey); // out of the entries
    void Bump() const;
    const std::string& WrittenEntry(const TTaskView& ATask) const;

    TTaskListModel& FModel;
    // By key, in ascending order: keys grow, so a new row goes at the end.
    // Mutable: a UID is made on first asking for a row that has none.
    mutable std::vector<TRow> FRows;
    // UID -> key, made on the first KeyOf and kept from then on.
    mutable std::optional<std::unordered_map<std::string, TTaskKey>> FKeyOfUid;
    std::unordered_map<TTaskKey, TRow> FRemoved; // rows an undo may bring back
    std::vector<TTaskIdentity> FUnlisted;
    std::vector<TTaskTombstone> FTombstones;
    TContentLines FFileLines; // the file's properties and components this build does not read
    mutable std::uint64_t FRevision = 0;
    std::function<void()> FChanged;
    // Each row's entry as last written; dropped when the row or its entry changes.
    static constexpr std::size_t kWrittenSlack = 1024;
    mutable std::unordered_map<TTaskKey, std::string> FWritten;
};

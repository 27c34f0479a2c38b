#pragma once
// The sync's local side over the program's task list and its identity
// registry: a task's place on the server is kept as X-ZM-HREF and X-ZM-ETAG
// in its entry and its last synced VTODO as the entry's VTODO (the merge
// base); the collection's mark as X-ZM-SYNC-TOKEN and X-ZM-CTAG of the side
// file. Changes from the server go through the list's one door, as one step
// of its history from the sync.
#include "identity/TaskIdentities.h"
#include "sync/SyncLocal.h"
#include "tasklist/TaskListModel.h"

inline constexpr std::string_view kSyncHrefProperty = "X-ZM-HREF";
inline constexpr std::string_view kSyncETagProperty = "X-ZM-ETAG";
inline constexpr std::string_view kSyncTokenProperty = "X-ZM-SYNC-TOKEN";
inline constexpr std::string_view kSyncCTagProperty = "X-ZM-CTAG";

class TTaskListSyncLocal : public ISyncLocal {
public:
    TTaskListSyncLocal(TTaskListModel& AModel, TTaskIdentities& AIdentities);

    std::vector<TLocalEntry> Entries() const override;
    std::vector<TLocalTombstone> Tombstones() const override;
    TSyncMark Mark() const override;
    void Apply(const std::vector<TLocalUpdate>& AUpdates) override;
    void Remember(const std::string& AUid, const TSyncState& AState) override;
    void ForgetTombstone(const std::string& AUid) override;
    void SetMark(const TSyncMark& AMark) override;

private:
    void SetState(TTaskKey AKey, const TSyncState& AState);
    void KeepUnlisted(const std::string& AUid, const TSyncState& AState);

    TTaskListModel& FModel;
    TTaskIdentities& FIdentities;
};

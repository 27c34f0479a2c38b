#pragma once
// The sync engine's local side in memory: a task list keyed by UID with its
// sync state and tombstones, which a test edits as a user would. Two of them
// are two machines.
#include "sync/SyncLocal.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class TMemorySyncLocal : public ISyncLocal {
public:
    struct TTask {
        std::string Uid;
        std::optional<TTaskFields> Fields; // none: unlisted
        std::optional<TSyncState> State;
    };

    // The user's side.
    std::string Add(const TTaskFields& AFields)
    {
        const std::string uid = NewUid();
        FTasks.push_back({uid, AFields, std::nullopt});
        return uid;
    }
    bool Edit(const std::string& AUid, const TTaskFields& AFields)
    {
        TTask* task = Listed(AUid);
        if (task) task->Fields = AFields;
        return task != nullptr;
    }
    bool Delete(const std::string& AUid)
    {
        const auto found = std::find_if(FTasks.begin(), FTasks.end(), [&](const TTask& ATask) { return ATask.Uid == AUid && ATask.Fields; });
        if (found == FTasks.end()) return false;
        // As the registry: a tombstone keeps where the task was, not its last VTODO.
        if (found->State) FTombstones[AUid] = {found->State->Href, found->State->ETag, {}};
        FTasks.erase(found);
        return true;
    }

    // What the list shows.
    std::vector<TTaskFields> Shown() const
    {
        std::vector<TTaskFields> result;
        for (const TTask& task : FTasks)
            if (task.Fields) result.push_back(*task.Fields);
        return result;
    }
    const TTaskFields* Fields(const std::string& AUid) const
    {
        for (const TTask& task : FTasks)
            if (task.Uid == AUid && task.Fields) return &*task.Fields;
        return nullptr;
    }
    const TTask* Task(const std::string& AUid) const
    {
        for (const TTask& task : FTasks)
            if (task.Uid == AUid) return &task;
        return nullptr;
    }
    // The UID of the first listed task titled ATitle; empty when none.
    std::string UidOfTitle(const std::u16string& ATitle) const
    {
        for (const TTask& task : FTasks)
            if (task.Fields && task.Fields->Title == ATitle) return task.Uid;
        return {};
    }
    const std::map<std::string, TSyncState>& TombstoneStates() const { return FTombstones; }
    int Applies() const { return FApplies; }
    // Runs after each Apply: a test's way to act between a sync's fetch and its writes.
    std::function<void()> OnApply;

    // ISyncLocal
    std::vector<TLocalEntry> Entries() const override
    {
        std::vector<TLocalEntry> result;
        for (const TTask& task : FTasks) result.push_back({task.Uid, task.Fields, task.State});
        return result;
    }
    std::vector<TLocalTombstone> Tombstones() const override
    {
        std::vector<TLocalTombstone> result;
        for (const auto& [uid, state] : FTombstones) result.push_back({uid, state});
        return result;
    }
    TSyncMark Mark() const override { return FMark; }
    void Apply(const std::vector<TLocalUpdate>& AUpdates) override
    {
        ++FApplies;
        for (const TLocalUpdate& update : AUpdates) {
            TTask* task = Any(update.Uid);
            FTombstones.erase(update.Uid);
            if (update.Kind == TLocalUpdate::TKind::Gone) {
                std::erase_if(FTasks, [&](const TTask& ATask) { return ATask.Uid == update.Uid; });
                continue;
            }
            if (!task) task = &FTasks.emplace_back(TTask{update.Uid, std::nullopt, std::nullopt});
            if (update.Kind == TLocalUpdate::TKind::Listed)
                task->Fields = update.Fields;
            else
                task->Fields.reset();
            if (update.State) task->State = update.State;
        }
        if (OnApply) OnApply();
    }
    void Remember(const std::string& AUid, const TSyncState& AState) override
    {
        if (TTask* task = Any(AUid)) task->State = AState;
        else if (FTombstones.contains(AUid)) FTombstones[AUid] = {AState.Href, AState.ETag, {}};
    }
    void ForgetTombstone(const std::string& AUid) override { FTombstones.erase(AUid); }
    void SetMark(const TSyncMark& AMark) override { FMark = AMark; }

private:
    TTask* Any(const std::string& AUid)
    {
        for (TTask& task : FTasks)
            if (task.Uid == AUid) return &task;
        return nullptr;
    }
    TTask* Listed(const std::string& AUid)
    {
        TTask* task = Any(AUid);
        return task && task->Fields ? task : nullptr;
    }

    std::vector<TTask> FTasks;
    std::map<std::string, TSyncState> FTombstones;
    TSyncMark FMark;
    int FApplies = 0;
};

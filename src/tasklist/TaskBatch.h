#pragma once
// Many changes of the task list applied as one step, as an import or a sync
// brings them: announced change by change, undone and redone as one. Tasks
// already in the list are named by their keys, which keep their meaning
// while the steps before move rows.
#include "tasklist/TaskView.h"
#include "platform/DateTime.h"

#include <cstddef>
#include <vector>

class TTaskBatch {
public:
    enum class TKind : std::uint8_t { Add, Insert, Edit, Delete, Postpone };
    struct TStep {
        TKind Kind;
        TTaskKey Key = 0;  // Edit, Delete, Postpone
        int Index = 0;     // Insert
        TTaskFields Fields; // Add, Insert, Edit
        TDateTime Days = 0; // Postpone
    };

    // A new task at the end of the list.
    TTaskBatch& Add(TTaskFields AFields) { return Push({TKind::Add, 0, 0, std::move(AFields), 0}); }
    // A new task at AIndex (0..Count when the step runs).
    TTaskBatch& Insert(int AIndex, TTaskFields AFields) { return Push({TKind::Insert, 0, AIndex, std::move(AFields), 0}); }
    TTaskBatch& Edit(TTaskKey AKey, TTaskFields AFields) { return Push({TKind::Edit, AKey, 0, std::move(AFields), 0}); }
    TTaskBatch& Delete(TTaskKey AKey) { return Push({TKind::Delete, AKey, 0, {}, 0}); }
    // The end moved by ADays (1/24 an hour).
    TTaskBatch& Postpone(TTaskKey AKey, TDateTime ADays) { return Push({TKind::Postpone, AKey, 0, {}, ADays}); }

    const std::vector<TStep>& Steps() const { return FSteps; }
    bool Empty() const { return FSteps.empty(); }

private:
    TTaskBatch& Push(TStep AStep)
    {
        FSteps.push_back(std::move(AStep));
        return *this;
    }

    std::vector<TStep> FSteps;
};

// What a batch did.
struct TTaskBatchResult {
    std::vector<TTaskKey> Added; // the keys of the new tasks, in the batch's order
    std::size_t Applied = 0;     // steps that changed the list
    std::size_t Skipped = 0;     // steps naming a task or an index the list does not have
};

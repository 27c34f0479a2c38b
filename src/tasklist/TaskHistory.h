#pragma once
// The steps the task list can take back and take again: each step is the
// changes one operation made (one for a command, many for a batch), with
// what undoing and redoing them needs: the task itself for a task that came
// or went, so it comes back as it was and with its key; the values before
// and after for an edit.
#include "tasklist/TaskView.h"

#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

struct TTaskAction {
    enum class TKind : std::uint8_t { Inserted, Removed, Edited };
    TKind Kind;
    int Index = 0; // the row, at the time of the change
    TTaskKey Key = 0;
    ComPtr<TAITask> Task;      // Inserted, Removed
    TTaskFields Before, After; // Edited

    static TTaskAction Inserted(int AIndex, TTaskKey AKey, ComPtr<TAITask> ATask)
    {
        return {TKind::Inserted, AIndex, AKey, std::move(ATask), {}, {}};
    }
    static TTaskAction Removed(int AIndex, TTaskKey AKey, ComPtr<TAITask> ATask)
    {
        return {TKind::Removed, AIndex, AKey, std::move(ATask), {}, {}};
    }
    static TTaskAction Edited(int AIndex, TTaskKey AKey, TTaskFields ABefore, TTaskFields AAfter)
    {
        return {TKind::Edited, AIndex, AKey, nullptr, std::move(ABefore), std::move(AAfter)};
    }
};
using TTaskStep = std::vector<TTaskAction>;

class TTaskHistory {
public:
    // How many steps back the history reaches; older ones are let go.
    static constexpr std::size_t kDefaultLimit = 1000;

    explicit TTaskHistory(std::size_t ALimit = kDefaultLimit) : FLimit(ALimit) {}

    // A new change: what was undone can no longer be redone.
    void Record(TTaskStep AStep);
    void Clear();

    bool CanUndo() const { return !FUndo.empty(); }
    bool CanRedo() const { return !FRedo.empty(); }
    // The last step done, taken off; Undone hands it over once undone.
    TTaskStep TakeUndo();
    void Undone(TTaskStep AStep) { FRedo.push_back(std::move(AStep)); }
    // The last step undone, taken off; Redone hands it over once redone.
    TTaskStep TakeRedo();
    void Redone(TTaskStep AStep) { PushUndo(std::move(AStep)); }

private:
    void PushUndo(TTaskStep AStep);

    std::size_t FLimit;
    std::deque<TTaskStep> FUndo;
    std::vector<TTaskStep> FRedo;
};

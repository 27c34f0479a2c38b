#pragma once
// A task as the task list hands it out: its values can be read, never
// changed, and the task stays alive while the view is held. Changes go
// through the list's operations only.
#include "frames/TaskFields.h"
#include "frames/aiTask.h"

#include <cstdint>
#include <utility>

// A task's key: given when the task enters the list, kept across inserts,
// deletes, undo and redo, and never given to another task in this process.
// 0 names no task.
using TTaskKey = std::uint64_t;

class TTaskView {
public:
    TTaskView() = default;
    TTaskView(ComPtr<TAITask> ATask, TTaskKey AKey) : FTask(std::move(ATask)), FKey(AKey) {}

    explicit operator bool() const { return static_cast<bool>(FTask); }
    const TAITask* get() const { return FTask.get(); }
    const TAITask* operator->() const { return FTask.get(); }
    const TAITask& operator*() const { return *FTask; }

    TTaskKey Key() const { return FKey; }
    TTaskFields Fields() const { return FTask ? FieldsOf(*FTask) : TTaskFields{}; }

private:
    ComPtr<TAITask> FTask;
    TTaskKey FKey = 0;
};

#pragma once
// The one door to the user's tasks. The model owns the task list; nothing
// outside can change a task (it hands out read-only views), and every
// operation records its change (the revision goes up, the history can take
// it back) and announces it to the observers with the rows it touched and
// its source. The window, an import, a sync and a reminder all change the
// tasks through these operations, on the user-interface thread.
//
// Rows are numbered 0..Count-1 in list order; operations on a row outside
// them change nothing and answer false (or key 0).
#include "tasklist/TaskBatch.h"
#include "tasklist/TaskHistory.h"
#include "tasklist/TaskListChange.h"
#include "tasklist/TaskView.h"

#include <cstdint>
#include <functional>
#include <vector>

class TTaskListModel {
public:
    // An empty list (a TAITaskList made with no source and identifier 0).
    TTaskListModel();
    ~TTaskListModel();
    TTaskListModel(const TTaskListModel&) = delete;
    TTaskListModel& operator=(const TTaskListModel&) = delete;

    int Count() const;
    // The task at AIndex; empty outside 0..Count-1.
    TTaskView At(int AIndex) const;
    TTaskKey KeyAt(int AIndex) const; // 0 outside 0..Count-1
    // The row of the task with AKey; -1 when the list has none.
    int IndexOf(TTaskKey AKey) const;
    TTaskView Find(TTaskKey AKey) const { return At(IndexOf(AKey)); }
    // The list itself, to be read (the task file's text is made from it).
    const TAITaskList& List() const { return *FList; }
    // Goes up with every change, loads included: a saver compares it with
    // the revision its file holds.
    std::uint64_t Revision() const { return FRevision; }

    // Replaces the whole list with what AFill adds to the emptied one (the
    // task file's tasks), gives every task a new key and clears the history.
    // Announced as a Reset from ASource.
    void Load(const std::function<void(TAITaskList&)>& AFill, TChangeSource ASource = TChangeSource::Load);

    TTaskKey Add(const TTaskFields& AFields, TChangeSource ASource);
    // A new task at AIndex (0..Count); 0 and nothing added for another index.
    TTaskKey Insert(int AIndex, const TTaskFields& AFields, TChangeSource ASource);
    // All five values of one task. Values equal to the task's change nothing
    // and record nothing; the answer is true for any task in the list.
    bool Edit(int AIndex, const TTaskFields& AFields, TChangeSource ASource);
    bool Delete(int AIndex, TChangeSource ASource);
    // The end moved by ADays (OneHour, 1.0); the start stays.
    bool Postpone(int AIndex, TDateTime ADays, TChangeSource ASource);
    // Every step in order, as one step of the history.
    TTaskBatchResult Apply(const TTaskBatch& ABatch, TChangeSource ASource);

    bool CanUndo() const { return FHistory.CanUndo(); }
    bool CanRedo() const { return FHistory.CanRedo(); }
    // Takes back the last step (a deleted task comes back at its row with
    // its key); a change like any other, announced from ASource. False when
    // there is nothing to undo.
    bool Undo(TChangeSource ASource);
    bool Redo(TChangeSource ASource);

    // AObserver is told of every change from now on, after those added before.
    void AddObserver(TTaskListObserver& AObserver);
    void RemoveObserver(TTaskListObserver& AObserver);

    // Ends the list's working life (TAITaskList::Dispose): empty, and every
    // later operation changes nothing.
    void Dispose();

private:
    class TAnnouncement;

    void InsertTask(int AIndex, ComPtr<TAITask> ATask, TTaskKey AKey, TChangeSource ASource);
    ComPtr<TAITask> RemoveTask(int AIndex, TChangeSource ASource);
    void SetFields(int AIndex, const TTaskFields& AFields, TChangeSource ASource);
    // Adds in a row at the end, announced as one insertion.
    void AppendTasks(const std::vector<TTaskFields>& AFields, TChangeSource ASource, TTaskStep& AStep,
                     TTaskBatchResult& AResult);
    // One step of a batch; Skipped when it names what the list does not have.
    enum class TStepResult : std::uint8_t { Applied, Unchanged, Skipped };
    TStepResult ApplyStep(const TTaskBatch::TStep& AStep, TChangeSource ASource, TTaskStep& ARecorded,
                   TTaskBatchResult& AResult);
    void Reverse(const TTaskAction& AAction, TChangeSource ASource);
    void Repeat(const TTaskAction& AAction, TChangeSource ASource);
    // The row of AAction's task now: its recorded row, checked by the key.
    int RowOf(const TTaskAction& AAction) const;
    bool IsIndex(int AIndex) const { return AIndex >= 0 && AIndex < Count(); }
    void Announce(bool ABefore, const TTaskListChange& AChange);

    ComPtr<TAITaskList> FList;
    std::vector<TTaskKey> FKeys; // by row
    std::uint64_t FRevision = 0;
    TTaskHistory FHistory;
    std::vector<TTaskListObserver*> FObservers;
    bool FAnnouncing = false;
    bool FDisposed = false;
};

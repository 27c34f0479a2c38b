/*
 * Holds the tasks in FList and their keys in FKeys, two sequences that must match row for row.
 * Changes to the rows go through a few private steps or Load, which announce themselves to the
 * observers and keep both sequences in line. The public commands add what undo needs and record
 * it; a batch gathers its changes into a single record. Undo and redo replay such records through
 * the same private steps, without recording anew.
 */
#include "tasklist/TaskListModel.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <utility>

namespace {

// Keys are never given twice in a process, whatever list a task is in.
TTaskKey NewKey()
{
    // Starts at 1 because 0 stands for no task. Relaxed order is enough, as only the uniqueness of
    // the number matters.
    static std::atomic<TTaskKey> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

ComPtr<TAITask> NewTask(const TTaskFields& AFields)
{
    ComPtr<TAITask> task = TAITask::Create(nullptr, 0);
    ApplyFields(*task, AFields);
    return task;
}

using TKind = TTaskListChange::TKind;

} // namespace

// The observers are told before a change and after it, also when the
// change fails half-way, so no view is left waiting for its end. A change
// made while they are told is refused: the rows they are told of would no
// longer be the rows.
class TTaskListModel::TAnnouncement {
public:
    TAnnouncement(TTaskListModel& AModel, TTaskListChange AChange) : FModel(AModel), FChange(AChange)
    {
        // Thrown before anything is announced or changed. The destructor doesn't run for an object
        // whose constructor threw, so no closing announcement follows either.
        if (FModel.FAnnouncing) throw std::logic_error("the task list was changed while its change was announced");
        FModel.Announce(true, FChange);
    }
    ~TAnnouncement()
    {
        // Raised before the observers are told, so they already see the new revision.
        ++FModel.FRevision;
        FModel.Announce(false, FChange);
    }
    // A copy would announce the end of the same change twice.
    TAnnouncement(const TAnnouncement&) = delete;
    TAnnouncement& operator=(const TAnnouncement&) = delete;

private:
    TTaskListModel& FModel;
    TTaskListChange FChange;
};

TTaskListModel::TTaskListModel() : FList(TAITaskList::Create(nullptr, 0)) {}

TTaskListModel::~TTaskListModel()
{
    Dispose();
}

void TTaskListModel::Dispose()
{
    // Makes a second call harmless, such as the destructor's after an explicit Dispose.
    if (FDisposed) return;
    FDisposed = true;
    FHistory.Clear();
    FKeys.clear();
    FList->Dispose();
}

int TTaskListModel::Count() const
{
    // Counted from the keys, so it is 0 after Dispose without asking the disposed list.
    return static_cast<int>(FKeys.size());
}

TTaskView TTaskListModel::At(int AIndex) const
{
    if (!IsIndex(AIndex)) return {};
    return {FList->GetTask(AIndex), FKeys[static_cast<std::size_t>(AIndex)]};
}

TTaskKey TTaskListModel::KeyAt(int AIndex) const
{
    return IsIndex(AIndex) ? FKeys[static_cast<std::size_t>(AIndex)] : 0;
}

int TTaskListModel::IndexOf(TTaskKey AKey) const
{
    // No row has key 0, so the search through all rows is spared.
    if (AKey == 0) return -1;
    const auto found = std::find(FKeys.begin(), FKeys.end(), AKey);
    return found == FKeys.end() ? -1 : static_cast<int>(found - FKeys.begin());
}

void TTaskListModel::Announce(bool ABefore, const TTaskListChange& AChange)
{
    // Set only while observers are being told, not during the change itself. That is what lets
    // TAnnouncement recognise a change made from within an observer.
    FAnnouncing = true;
    for (TTaskListObserver* observer : FObservers) {
        if (ABefore) observer->TasksChanging(AChange);
        else observer->TasksChanged(AChange);
    }
    FAnnouncing = false;
}

void TTaskListModel::AddObserver(TTaskListObserver& AObserver)
{
    // An observer added twice is still told once.
    if (std::find(FObservers.begin(), FObservers.end(), &AObserver) == FObservers.end())
        FObservers.push_back(&AObserver);
}

void TTaskListModel::RemoveObserver(TTaskListObserver& AObserver)
{
    std::erase(FObservers, &AObserver);
}

void TTaskListModel::Load(const std::function<void(TAITaskList&)>& AFill, TChangeSource ASource)
{
    if (FDisposed) return;
    // The recorded steps hold rows and tasks of the old list and would mean nothing in the new
    // one.
    FHistory.Clear();
    const TAnnouncement announced(*this, {TKind::Reset, 0, 0, ASource});
    FKeys.clear();
    // Deletes from the end until the list refuses, which it does once it is empty and the index is
    // -1.
    while (FList->Delete(FList->Count() - 1)) {}
    // Keys for what was added, also when the filling stopped half-way.
    struct TKeysForAll {
        TTaskListModel& Model;
        ~TKeysForAll()
        {
            // New keys throughout: a key from before the load names no task afterwards.
            Model.FKeys.resize(static_cast<std::size_t>(Model.FList->Count()));
            std::generate(Model.FKeys.begin(), Model.FKeys.end(), NewKey);
        }
    } keys{*this};
    // Locals are destroyed in reverse order, so the keys are rebuilt first and the observers are
    // told after that. They find a key for each row, even when AFill throws.
    AFill(*FList);
}

// Expects AIndex within 0..Count, which the callers check or clamp. Recording for undo is left to
// them.
void TTaskListModel::InsertTask(int AIndex, ComPtr<TAITask> ATask, TTaskKey AKey, TChangeSource ASource)
{
    FKeys.reserve(FKeys.size() + 1); // so the keys cannot fail once the list took the task
    const TAnnouncement announced(*this, {TKind::Inserted, AIndex, 1, ASource});
    if (!FList->Insert(AIndex, std::move(ATask))) throw std::logic_error("a task did not enter the task list");
    // Done only after the list took the task. Keys 5, 8 with key 9 inserted at row 1 become 5, 9,
    // 8, as the tasks did.
    FKeys.insert(FKeys.begin() + AIndex, AKey);
}

ComPtr<TAITask> TTaskListModel::RemoveTask(int AIndex, TChangeSource ASource)
{
    // Taken before the deletion, so the task lives on for the history and can come back as the
    // same object.
    ComPtr<TAITask> task = FList->GetTask(AIndex);
    const TAnnouncement announced(*this, {TKind::Removed, AIndex, 1, ASource});
    FList->Delete(AIndex);
    FKeys.erase(FKeys.begin() + AIndex);
    return task;
}

void TTaskListModel::SetFields(int AIndex, const TTaskFields& AFields, TChangeSource ASource)
{
    const TAnnouncement announced(*this, {TKind::Changed, AIndex, 1, ASource});
    ApplyFields(*FList->GetTask(AIndex), AFields);
}

TTaskKey TTaskListModel::Add(const TTaskFields& AFields, TChangeSource ASource)
{
    return Insert(Count(), AFields, ASource);
}

TTaskKey TTaskListModel::Insert(int AIndex, const TTaskFields& AFields, TChangeSource ASource)
{
    // An index equal to Count is allowed and appends. The 0 returned otherwise is no valid key.
    if (FDisposed || AIndex < 0 || AIndex > Count()) return 0;
    ComPtr<TAITask> task = NewTask(AFields);
    const TTaskKey key = NewKey();
    // The step shares the task, so it is built before the pointer is moved away. It is recorded
    // only once the insertion succeeded.
    TTaskStep step{TTaskAction::Inserted(AIndex, key, task)};
    InsertTask(AIndex, std::move(task), key, ASource);
    FHistory.Record(std::move(step));
    return key;
}

bool TTaskListModel::Edit(int AIndex, const TTaskFields& AFields, TChangeSource ASource)
{
    if (FDisposed || !IsIndex(AIndex)) return false;
    TTaskFields before = At(AIndex).Fields();
    // Equal values count as success but cause neither an announcement nor a step to undo.
    if (before == AFields) return true;
    TTaskStep step{TTaskAction::Edited(AIndex, KeyAt(AIndex), std::move(before), AFields)};
    SetFields(AIndex, AFields, ASource);
    FHistory.Record(std::move(step));
    return true;
}

bool TTaskListModel::Delete(int AIndex, TChangeSource ASource)
{
    if (FDisposed || !IsIndex(AIndex)) return false;
    // Read first, since after the removal this row holds the next task's key.
    const TTaskKey key = KeyAt(AIndex);
    ComPtr<TAITask> task = RemoveTask(AIndex, ASource);
    FHistory.Record({TTaskAction::Removed(AIndex, key, std::move(task))});
    return true;
}

bool TTaskListModel::Postpone(int AIndex, TDateTime ADays, TChangeSource ASource)
{
    if (FDisposed || !IsIndex(AIndex)) return false;
    TTaskFields fields = At(AIndex).Fields();
    // The unit is days, so 0.5 moves the end by 12 hours. With 0 the fields stay equal and Edit
    // changes nothing.
    fields.DateTimeEnd += ADays;
    return Edit(AIndex, fields, ASource);
}

// Puts several new tasks in under one announcement: two tasks added to a list of three are told as
// rows 3 and 4, with Row 3 and Count 2.
void TTaskListModel::AppendTasks(const std::vector<TTaskFields>& AFields, TChangeSource ASource, TTaskStep& AStep,
                                 TTaskBatchResult& AResult)
{
    if (AFields.empty()) return;
    std::vector<ComPtr<TAITask>> tasks;
    tasks.reserve(AFields.size());
    // All tasks are made before the announcement, so a failure here leaves the list untouched.
    for (const TTaskFields& fields : AFields) tasks.push_back(NewTask(fields));
    // Room is reserved up front so that, once the list has taken a task, noting its key and its
    // step can't fail for want of memory.
    FKeys.reserve(FKeys.size() + tasks.size());
    AStep.reserve(AStep.size() + tasks.size());
    AResult.Added.reserve(AResult.Added.size() + tasks.size());
    const int first = Count();
    const TAnnouncement announced(*this, {TKind::Inserted, first, static_cast<int>(tasks.size()), ASource});
    for (ComPtr<TAITask>& task : tasks) {
        const int index = FList->Add(task);
        if (index < 0) throw std::logic_error("a task did not enter the task list");
        const TTaskKey key = NewKey();
        FKeys.push_back(key);
        // Noted task by task, so if a later one fails, those already in can still be undone.
        AStep.push_back(TTaskAction::Inserted(index, key, std::move(task)));
        AResult.Added.push_back(key);
        ++AResult.Applied;
    }
}

// Carries out one step of a batch other than Add, which Apply collects itself. What it did goes
// into ARecorded, and the return value tells Apply what to count.
TTaskListModel::TStepResult TTaskListModel::ApplyStep(const TTaskBatch::TStep& AStep, TChangeSource ASource,
                                                     TTaskStep& ARecorded, TTaskBatchResult& AResult)
{
    using TStepKind = TTaskBatch::TKind;
    if (AStep.Kind == TStepKind::Insert) {
        if (AStep.Index < 0 || AStep.Index > Count()) return TStepResult::Skipped;
        ComPtr<TAITask> task = NewTask(AStep.Fields);
        const TTaskKey key = NewKey();
        // Recorded before the insertion. Should that fail, undo looks for the key, finds no row
        // and passes over the action.
        ARecorded.push_back(TTaskAction::Inserted(AStep.Index, key, task));
        InsertTask(AStep.Index, std::move(task), key, ASource);
        AResult.Added.push_back(key);
        return TStepResult::Applied;
    }
    // Looked up when the step runs, because earlier steps of the batch may have moved the row or
    // deleted the task.
    const int index = IndexOf(AStep.Key);
    if (index < 0) return TStepResult::Skipped;
    if (AStep.Kind == TStepKind::Delete) {
        // The action goes in first without its task, which is filled in after the removal; this
        // way growing the record can't fail with the task already gone.
        ARecorded.push_back(TTaskAction::Removed(index, AStep.Key, nullptr));
        ARecorded.back().Task = RemoveTask(index, ASource);
        return TStepResult::Applied;
    }
    TTaskFields before = At(index).Fields();
    TTaskFields after = AStep.Fields;
    if (AStep.Kind == TStepKind::Postpone) {
        after = before;
        after.DateTimeEnd += AStep.Days;
    }
    // Neither applied nor skipped: the task exists but already has these values.
    if (after == before) return TStepResult::Unchanged;
    ARecorded.push_back(TTaskAction::Edited(index, AStep.Key, std::move(before), after));
    SetFields(index, after, ASource);
    return TStepResult::Applied;
}

TTaskBatchResult TTaskListModel::Apply(const TTaskBatch& ABatch, TChangeSource ASource)
{
    TTaskBatchResult result;
    if (FDisposed) {
        result.Skipped = ABatch.Steps().size();
        return result;
    }
    TTaskStep recorded;
    // What was done stays undoable, also when a step fails.
    struct TRecord {
        TTaskHistory& History;
        TTaskStep& Step;
        // A batch that changed nothing leaves an empty step, which the history ignores, so redo is
        // kept.
        ~TRecord() { History.Record(std::move(Step)); }
    } record{FHistory, recorded};
    std::vector<TTaskFields> appends; // adds in a row, waiting to go in together
    const auto flush = [&] {
        AppendTasks(appends, ASource, recorded, result);
        appends.clear();
    };
    for (const TTaskBatch::TStep& step : ABatch.Steps()) {
        if (step.Kind == TTaskBatch::TKind::Add) {
            appends.push_back(step.Fields);
            continue;
        }
        // Waiting adds go in before the next other step, which keeps the batch's order and makes
        // its indexes count them. Add, Add, Delete, Add is announced as two rows in, one out, one
        // in.
        flush();
        switch (ApplyStep(step, ASource, recorded, result)) {
        case TStepResult::Applied: ++result.Applied; break;
        case TStepResult::Skipped: ++result.Skipped; break;
        case TStepResult::Unchanged: break;
        }
    }
    // Adds at the end of the batch have no later step to push them in.
    flush();
    return result;
}

int TTaskListModel::RowOf(const TTaskAction& AAction) const
{
    // Steps are taken back in the reverse order they were made, so the
    // recorded row is right; the key guards it.
    return KeyAt(AAction.Index) == AAction.Key ? AAction.Index : IndexOf(AAction.Key);
}

void TTaskListModel::Reverse(const TTaskAction& AAction, TChangeSource ASource)
{
    switch (AAction.Kind) {
    case TTaskAction::TKind::Inserted:
        if (const int row = RowOf(AAction); row >= 0) RemoveTask(row, ASource);
        break;
    case TTaskAction::TKind::Removed:
        // The same task returns under its old key, so keys held elsewhere name it again. The clamp
        // keeps the row within the list should it be shorter than recorded.
        InsertTask(std::clamp(AAction.Index, 0, Count()), AAction.Task, AAction.Key, ASource);
        break;
    case TTaskAction::TKind::Edited:
        if (const int row = RowOf(AAction); row >= 0) SetFields(row, AAction.Before, ASource);
        break;
    }
}

// The forward counterpart of Reverse: insertions go in again, removals are made again, and edits
// set the values after the change.
void TTaskListModel::Repeat(const TTaskAction& AAction, TChangeSource ASource)
{
    switch (AAction.Kind) {
    case TTaskAction::TKind::Inserted:
        InsertTask(std::clamp(AAction.Index, 0, Count()), AAction.Task, AAction.Key, ASource);
        break;
    case TTaskAction::TKind::Removed:
        if (const int row = RowOf(AAction); row >= 0) RemoveTask(row, ASource);
        break;
    case TTaskAction::TKind::Edited:
        if (const int row = RowOf(AAction); row >= 0) SetFields(row, AAction.After, ASource);
        break;
    }
}

bool TTaskListModel::Undo(TChangeSource ASource)
{
    if (FDisposed || !CanUndo()) return false;
    TTaskStep step = FHistory.TakeUndo();
    // Last action first, as each row number holds for the list at that moment. If A and then B
    // were removed from row 0, B returns to row 0 and then A before it, giving A, B.
    for (auto action = step.rbegin(); action != step.rend(); ++action) Reverse(*action, ASource);
    // Handed over without Record, which would empty the redo stack.
    FHistory.Undone(std::move(step));
    return true;
}

bool TTaskListModel::Redo(TChangeSource ASource)
{
    if (FDisposed || !CanRedo()) return false;
    TTaskStep step = FHistory.TakeRedo();
    // Forward this time, in the order the changes were first made, so the recorded rows fit again.
    for (const TTaskAction& action : step) Repeat(action, ASource);
    FHistory.Redone(std::move(step));
    return true;
}

/*
 * Passes each task list change on to a reminder scheduler, which starts disabled and is fed only
 * between Begin and End. Begin hands over the whole list; later inserts and edits go row by row,
 * removals by key, and a reset hands over the list again.
 */
#include "TaskReminders.h"

#include "platform/DateTime.h"

// The scheduler takes FClock, not the moved-from AClock; FClock is declared first, so it is
// already set.
TTaskReminders::TTaskReminders(TTaskListModel& ATasks, INoticeSink& ANotices, IReminderState& AState,
                               TReminderScheduler::TClock AClock)
    : FTasks(ATasks), FState(AState), FClock(AClock ? std::move(AClock) : TReminderScheduler::TClock([] { return Now(); })),
      FScheduler(ANotices, AState, FClock)
{
    FScheduler.SetEnabled(false);
    FTasks.AddObserver(*this);
}

TTaskReminders::~TTaskReminders()
{
    FTasks.RemoveObserver(*this);
}

void TTaskReminders::Begin(const TReminderSettings& ASettings, bool AReachable)
{
    FReachable = AReachable;
    FScheduler.SetMinutesBefore(ASettings.MinutesBefore);
    FScheduler.SetEnabled(ASettings.Enabled && FReachable);
    FScheduler.Begin(Count(), TaskAtRow());
    FBegun = true;
}

void TTaskReminders::Apply(const TReminderSettings& ASettings)
{
    FScheduler.SetMinutesBefore(ASettings.MinutesBefore);
    // FReachable stays false until Begin, so settings applied earlier cannot switch reminders on.
    FScheduler.SetEnabled(ASettings.Enabled && FReachable);
}

void TTaskReminders::NoteRun()
{
    // Before Begin the stored last run is left as it was.
    if (FBegun) FState.SetLastRun(FClock());
}

void TTaskReminders::End()
{
    if (FBegun) FScheduler.End();
    FBegun = false;
}

void TTaskReminders::TasksChanging(const TTaskListChange& AChange) noexcept
{
    if (AChange.Kind != TTaskListChange::TKind::Removed) return;
    // Keys are read while the rows still exist: Row 2 with Count 3 keeps those of rows 2, 3 and 4
    // for TasksChanged.
    FRemoving.clear();
    for (int row = AChange.Row; row < AChange.Row + AChange.Count; ++row) FRemoving.push_back(FTasks.KeyAt(row));
}

void TTaskReminders::TasksChanged(const TTaskListChange& AChange) noexcept
{
    if (!FBegun) return;
    switch (AChange.Kind) {
    case TTaskListChange::TKind::Inserted:
    case TTaskListChange::TKind::Changed:
        for (int row = AChange.Row; row < AChange.Row + AChange.Count; ++row) FScheduler.TaskChanged(TaskAt(row));
        break;
    case TTaskListChange::TKind::Removed:
        for (const TReminderKey key : FRemoving) FScheduler.TaskRemoved(key);
        FRemoving.clear();
        break;
    case TTaskListChange::TKind::Reset: FScheduler.SetTasks(Count(), TaskAtRow()); break;
    }
}

std::size_t TTaskReminders::Count() const
{
    return static_cast<std::size_t>(FTasks.Count());
}

TReminderScheduler::TTaskAt TTaskReminders::TaskAtRow() const
{
    // Reads the list when called, so the row must be valid then and this object alive.
    return [this](std::size_t ARow) { return TaskAt(static_cast<int>(ARow)); };
}

TReminderTask TTaskReminders::TaskAt(int ARow) const
{
    return {FTasks.KeyAt(ARow), FTasks.At(ARow).Fields()};
}

#pragma once
// The reminders fed from the task list: every change through the list's door
// (a load too) reaches the scheduler, so its one timer always waits for the
// next task due. The window gives it the notices' sink and the kept state.
#include "reminders/Notice.h"
#include "reminders/ReminderScheduler.h"
#include "reminders/ReminderSettings.h"
#include "reminders/ReminderState.h"
#include "tasklist/TaskListModel.h"

#include <vector>

class TTaskReminders : private TTaskListObserver {
public:
    // ATasks, ANotices and AState outlive it. Off until Begin.
    TTaskReminders(TTaskListModel& ATasks, INoticeSink& ANotices, IReminderState& AState,
                   TReminderScheduler::TClock AClock = {});
    ~TTaskReminders();
    TTaskReminders(const TTaskReminders&) = delete;
    TTaskReminders& operator=(const TTaskReminders&) = delete;

    // The list as loaded at the program's start: what started while the
    // program was closed is summed up, what is ahead is armed. AReachable
    // says whether notices can go anywhere (a session bus); without it, or
    // with reminders off, nothing is shown and no timer runs.
    void Begin(const TReminderSettings& ASettings, bool AReachable);
    // The settings changed (the settings dialog).
    void Apply(const TReminderSettings& ASettings);
    // The program is about to save for its end: the last run is now.
    void NoteRun();
    // The program ends: nothing more is announced.
    void End();

    const TReminderScheduler& Scheduler() const { return FScheduler; }
    TReminderScheduler& Scheduler() { return FScheduler; }

private:
    void TasksChanging(const TTaskListChange& AChange) noexcept override;
    void TasksChanged(const TTaskListChange& AChange) noexcept override;
    // The list read row by row: a copy of every task at once would be the
    // size of the list itself.
    std::size_t Count() const;
    TReminderScheduler::TTaskAt TaskAtRow() const;
    TReminderTask TaskAt(int ARow) const;

    TTaskListModel& FTasks;
    IReminderState& FState;
    TReminderScheduler::TClock FClock;
    TReminderScheduler FScheduler;
    bool FBegun = false;
    bool FReachable = false;
    std::vector<TReminderKey> FRemoving; // the rows a removal takes, keyed before they go
};

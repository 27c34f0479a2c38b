#pragma once
// What the reminders keep between runs, kept by the owner of the tasks'
// identities (so a restart or a sync, which may give a task a new key, does
// not announce it again).
#include "reminders/ReminderTask.h"
#include "platform/DateTime.h"

#include <optional>

class IReminderState {
public:
    virtual ~IReminderState() = default;

    // The start for which the task was last announced (or summed up), none
    // when it never was.
    virtual std::optional<TDateTime> AnnouncedStart(TReminderKey AKey) const = 0;
    virtual void SetAnnouncedStart(TReminderKey AKey, TDateTime AStart) = 0;

    // The last moment the program was known to run, none before its first
    // run. Set at the start, about once a minute while a reminder waits, and at
    // the end: it may be held in memory until the next save.
    virtual std::optional<TDateTime> LastRun() const = 0;
    virtual void SetLastRun(TDateTime AMoment) = 0;
};

#pragma once
// What the user's answer to a notice asks of the program: postpone the task
// as the window's "1h" and "1d" do, or show it in the window.
#include "reminders/ReminderTask.h"

enum class TPostponeStep { Hour, Day };

class IReminderActions {
public:
    virtual ~IReminderActions() = default;
    // The task may be gone by now: an unknown key changes nothing.
    virtual void PostponeTask(TReminderKey AKey, TPostponeStep AStep) = 0;
    // Raises the window with the task selected.
    virtual void ShowTask(TReminderKey AKey) = 0;
};

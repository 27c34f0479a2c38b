#pragma once
// A task as the reminders see it: its key for the length of the session and
// its five values.
#include "frames/TaskFields.h"

#include <cstdint>

// The task list's session-stable key of a task.
using TReminderKey = std::uint64_t;

struct TReminderTask {
    TReminderKey Key = 0;
    TTaskFields Fields;
};

#pragma once
// One notice on the desktop, and where notices go.
#include "reminders/ReminderTask.h"

#include <QString>

#include <optional>

struct TNotice {
    // The task that clicking the notice shows; none for a notice about no task.
    std::optional<TReminderKey> Key;
    QString Summary;
    QString Body; // plain text, one item a line
    // Key's own notice: it offers "Отложить на 1 час" and "Отложить на 1 день",
    // replaces the task's earlier notice and goes when the task goes.
    bool OwnNotice = false;

    bool operator==(const TNotice&) const = default;
};

class INoticeSink {
public:
    virtual ~INoticeSink() = default;
    // Never waits: a notice that cannot be shown is dropped.
    virtual void Show(const TNotice& ANotice) = 0;
    // Takes back the notice shown for the task, if one is still shown.
    virtual void Withdraw(TReminderKey AKey) = 0;
};

#pragma once
// The texts of the notices: what a task's notice says, and the one notice
// that sums up several tasks.
#include "reminders/Notice.h"
#include "reminders/ReminderTask.h"

#include <QString>

#include <vector>

// The first titles a summary names; the rest are counted.
inline constexpr int kSummaryTitles = 3;
// A text longer than this is cut, so one huge comment cannot flood the desktop.
inline constexpr int kNoticeTextChars = 1000;

// The task's title (its name when it has none) as the summary; its comment,
// then its start and end as the program writes dates, as the body; the
// task's own notice, with the postpone actions.
TNotice TaskNotice(const TReminderTask& ATask);

enum class TSummaryKind {
    WhileClosed, // the tasks started while the program was not running
    AtOnce,      // the tasks came due together (after a suspend, say)
};
// One notice for ATasks, in their order: how many, and the first
// kSummaryTitles titles; clicking it shows the first task. ATasks is not empty.
TNotice SummaryNotice(const std::vector<TReminderTask>& ATasks, TSummaryKind AKind);

// APlain as markup text (for a server that reads markup in the body).
QString EscapeMarkup(const QString& APlain);

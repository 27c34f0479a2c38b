#pragma once
// How one sync ended, for the window's status line, the log and the command
// line's one line of counts.
#include "caldav/CalDavError.h"
#include "caldav/TaskMerge.h"

#include <QString>

enum class TSyncOutcome {
    Completed, // both sides in step (conflict copies included)
    Failed,    // the server could not be reached or refused a step; see Error
    Refused,   // the server lost many items and nobody confirmed deleting the tasks here
    Busy,      // a sync was already running
};

struct TSyncReport {
    TSyncOutcome Outcome = TSyncOutcome::Completed;
    int Sent = 0;      // items written to or deleted on the server
    int Received = 0;  // tasks added, changed or removed here from the server
    int Conflicts = 0; // conflict copies made
    TCalDavError Error;
    TDeletionCheck Deletions; // Refused: what the server lost
};

// "отправлено 3, получено 1, конфликтов 0" (and, when it did not complete, why).
QString DescribeSyncReport(const TSyncReport& AReport, const QString& AHost = {});

#pragma once
// The reminders' kept state in the tasks' identities, so it lives in the side
// file beside the task file and follows a task's UID across restarts and
// syncs: the start last announced as the task entry's X-ZM-ANNOUNCED-START,
// the last run as the file's X-ZM-LAST-RUN (both local time, to the second).
//
// The last run is held in memory and handed to the identities only when a
// save comes anyway (an announced start) or when the program ends (Keep), so
// a running program does not rewrite its files for it. A run that ended
// without Keep leaves the last run kept before it: its missed tasks may then
// be summed up once more, but a task announced is never announced again.
#include "identity/TaskIdentities.h"
#include "reminders/ReminderState.h"

#include <optional>
#include <string>

inline constexpr std::string_view kAnnouncedStartProperty = "X-ZM-ANNOUNCED-START";
inline constexpr std::string_view kLastRunProperty = "X-ZM-LAST-RUN";

class TIdentityReminderState : public IReminderState {
public:
    // AIdentities outlives it.
    explicit TIdentityReminderState(TTaskIdentities& AIdentities);

    std::optional<TDateTime> AnnouncedStart(TReminderKey AKey) const override;
    void SetAnnouncedStart(TReminderKey AKey, TDateTime AStart) override;
    std::optional<TDateTime> LastRun() const override;
    void SetLastRun(TDateTime AMoment) override;

    // Hands the last run held to the identities, to be saved with them.
    void Keep();

private:
    TTaskIdentities& FIdentities;
    std::optional<std::string> FHeld; // the last run set, as the file writes it
};

// A local date-time as the side file writes it (yyyymmddThhmmss), and back;
// none for a text that is not one.
std::string StoredMoment(TDateTime AMoment);
std::optional<TDateTime> ReadStoredMoment(std::string_view AText);

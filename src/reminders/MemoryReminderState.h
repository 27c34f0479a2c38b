#pragma once
// The reminders' kept state in memory only: for a program that has nowhere
// to keep it, and for tests, where one object may outlive several
// schedulers as a side file outlives a run.
#include "reminders/ReminderState.h"

#include <map>

class TMemoryReminderState : public IReminderState {
public:
    std::optional<TDateTime> AnnouncedStart(TReminderKey AKey) const override
    {
        const auto found = Announced.find(AKey);
        return found == Announced.end() ? std::nullopt : std::optional(found->second);
    }
    void SetAnnouncedStart(TReminderKey AKey, TDateTime AStart) override { Announced[AKey] = AStart; }
    std::optional<TDateTime> LastRun() const override { return Last; }
    void SetLastRun(TDateTime AMoment) override { Last = AMoment; }

    std::map<TReminderKey, TDateTime> Announced;
    std::optional<TDateTime> Last;
};

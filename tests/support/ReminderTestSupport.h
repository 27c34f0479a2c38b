#pragma once
// What the reminders' tests stand in for: the kept state, the notices shown,
// the program's answers to them, and a clock the test moves.
#include "reminders/Notice.h"
#include "reminders/ReminderActions.h"
#include "reminders/ReminderState.h"
#include "reminders/ReminderTask.h"
#include "platform/DateTime.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

inline constexpr TDateTime kSecond = 1.0 / (24 * 60 * 60);
inline constexpr TDateTime kMinute = 60 * kSecond;
inline constexpr TDateTime kHour = 60 * kMinute;

// The kept state, in memory; one object may outlive several schedulers, as a
// side file outlives a run.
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

class TRecordingSink : public INoticeSink {
public:
    void Show(const TNotice& ANotice) override { Shown.push_back(ANotice); }
    void Withdraw(TReminderKey AKey) override { Withdrawn.push_back(AKey); }

    std::vector<TNotice> Shown;
    std::vector<TReminderKey> Withdrawn;
};

class TRecordingActions : public IReminderActions {
public:
    void PostponeTask(TReminderKey AKey, TPostponeStep AStep) override { Postponed.emplace_back(AKey, AStep); }
    void ShowTask(TReminderKey AKey) override { ShownTasks.push_back(AKey); }

    std::vector<std::pair<TReminderKey, TPostponeStep>> Postponed;
    std::vector<TReminderKey> ShownTasks;
};

// Now is whatever the test set last.
struct TManualClock {
    TDateTime Moment = EncodeDateTime({2026, 3, 2, 9, 0, 0, 0});
    auto Function()
    {
        return [this] { return Moment; };
    }
};

inline TReminderTask MakeReminderTask(TReminderKey AKey, const std::u16string& ATitle, TDateTime AStart,
                                      TDateTime AEnd, const std::u16string& AComment = {})
{
    return {AKey, {u"n" + ATitle, ATitle, AComment, AStart, AEnd}};
}

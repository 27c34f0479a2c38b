#pragma once
// When each task's reminder is due, with one timer for the next one.
//
// A task is due MinutesBefore minutes before its start. It is armed when its
// start is still ahead and it was not announced for that start; a change that
// keeps its start (a postpone moves only the end) keeps it as it was, so a
// task whose start passed is armed again only when its start moves. Announced
// starts are kept per task (IReminderState), so a restart or a sync repeats
// nothing.
//
// The timer never sleeps longer than the check interval and every timeout
// reads the wall clock anew, so a suspend, a resume or a clock set forward or
// back is noticed within that interval; no timer runs when nothing is armed.
//
// At the start, the tasks whose start passed while the program was not
// running (after the last run the state knows of) and whose end is still
// ahead get one summary notice.
#include "reminders/Notice.h"
#include "reminders/ReminderState.h"
#include "reminders/ReminderTask.h"
#include "platform/DateTime.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

inline constexpr std::chrono::milliseconds kReminderCheckInterval{60'000};
// More tasks than this due at one check get one summary notice.
inline constexpr std::size_t kSeparateNotices = 3;

class TReminderScheduler : public QObject {
    Q_OBJECT
public:
    // The local date-time now; the system's clock (platform Now) when empty.
    using TClock = std::function<TDateTime()>;

    // ANotices and AState outlive the scheduler.
    TReminderScheduler(INoticeSink& ANotices, IReminderState& AState, TClock AClock = {},
                       QObject* AParent = nullptr);

    // Switched off, nothing is shown and no timer runs; switched on again,
    // only what is still ahead is armed.
    void SetEnabled(bool AEnabled);
    bool Enabled() const { return FEnabled; }
    // Clamped to 0..kMaxMinutesBefore.
    void SetMinutesBefore(int AMinutes);
    void SetCheckInterval(std::chrono::milliseconds AInterval);

    // The task list at the program's start: the summary of what was missed,
    // then the timer for what is ahead; the last run becomes now.
    void Begin(const std::vector<TReminderTask>& ATasks);
    // The same for a list read task by task (ATaskAt(0 .. ACount-1)), so no
    // copy of every task is made at once.
    using TTaskAt = std::function<TReminderTask(std::size_t)>;
    void Begin(std::size_t ACount, const TTaskAt& ATaskAt);
    // The whole list anew (a reload, a sync), without a summary.
    void SetTasks(const std::vector<TReminderTask>& ATasks);
    void SetTasks(std::size_t ACount, const TTaskAt& ATaskAt);
    // A task added or changed.
    void TaskChanged(const TReminderTask& ATask);
    // A task deleted: its notice is taken back.
    void TaskRemoved(TReminderKey AKey);
    // The program ends: the last run becomes now and the timer stops for good.
    void End();

    // Announces every armed task whose moment has come and sets the timer
    // again. The timer runs it; a resume may call it at once.
    void Check();

    // The moment the next reminder is due, none when nothing is armed.
    std::optional<TDateTime> NextDue() const;
    // The timer's interval, none when no timer runs.
    std::optional<std::chrono::milliseconds> TimerInterval() const;

private:
    // A task whose reminder may still come: its start is ahead, or it is armed.
    struct TAhead {
        TTaskFields Fields;
        bool Armed = false;
    };

    TDateTime DueOf(const TTaskFields& AFields) const;
    bool ShouldArm(TReminderKey AKey, const TTaskFields& AFields, TDateTime ANow) const;
    void Arm(TReminderKey AKey, TAhead& AAhead);
    void Disarm(TReminderKey AKey, TAhead& AAhead);
    void Load(std::size_t ACount, const TTaskAt& ATaskAt, TDateTime ANow);
    void KeepIfAhead(const TReminderTask& ATask, TDateTime ANow);
    void ArmWhatIsAhead(TDateTime ANow);
    void SummariseMissed(std::size_t ACount, const TTaskAt& ATaskAt, TDateTime ANow);
    void Announce(const std::vector<TReminderTask>& ADue);
    void SetTimer();

    INoticeSink& FNotices;
    IReminderState& FState;
    TClock FClock;
    bool FEnabled = true;
    bool FEnded = false;
    int FMinutesBefore = 0;
    std::chrono::milliseconds FCheckInterval = kReminderCheckInterval;

    // Every task's start, to tell a change that moves it; the fields only of
    // the few tasks that can still be announced, as most starts have passed.
    std::unordered_map<TReminderKey, TDateTime> FStarts;
    std::unordered_map<TReminderKey, TAhead> FAhead;
    std::set<std::pair<TDateTime, TReminderKey>> FArmed; // by the moment due
    QTimer FTimer;
};

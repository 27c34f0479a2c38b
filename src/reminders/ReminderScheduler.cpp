#include "reminders/ReminderScheduler.h"

#include "reminders/NoticeTexts.h"
#include "reminders/ReminderSettings.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMsPerDay = 24.0 * 60 * 60 * 1000;
constexpr double kMinutesPerDay = 24.0 * 60;
// Starts kept elsewhere may have lost their milliseconds.
constexpr double kSameMomentDays = 0.5 / (24.0 * 60 * 60);

bool SameMoment(const std::optional<TDateTime>& AKept, TDateTime AStart)
{
    return AKept && std::abs(*AKept - AStart) < kSameMomentDays;
}

bool ByStart(const TReminderTask& ALeft, const TReminderTask& ARight)
{
    return std::pair(ALeft.Fields.DateTimeStart, ALeft.Key) < std::pair(ARight.Fields.DateTimeStart, ARight.Key);
}

} // namespace

TReminderScheduler::TReminderScheduler(INoticeSink& ANotices, IReminderState& AState, TClock AClock,
                                       QObject* AParent)
    : QObject(AParent), FNotices(ANotices), FState(AState),
      FClock(AClock ? std::move(AClock) : TClock([] { return Now(); }))
{
    FTimer.setSingleShot(true);
    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, &TReminderScheduler::Check);
}

void TReminderScheduler::SetEnabled(bool AEnabled)
{
    if (AEnabled == FEnabled) return;
    FEnabled = AEnabled;
    // What came due while switched off is let pass.
    if (FEnabled) ArmWhatIsAhead(FClock());
    SetTimer();
}

void TReminderScheduler::SetMinutesBefore(int AMinutes)
{
    FMinutesBefore = std::clamp(AMinutes, 0, kMaxMinutesBefore);
    FArmed.clear();
    for (auto& [key, entry] : FTasks)
        if (entry.Armed) FArmed.emplace(DueOf(entry.Fields), key);
    SetTimer();
}

void TReminderScheduler::SetCheckInterval(std::chrono::milliseconds AInterval)
{
    FCheckInterval = std::max(AInterval, std::chrono::milliseconds(1));
    SetTimer();
}

void TReminderScheduler::Begin(const std::vector<TReminderTask>& ATasks)
{
    const TDateTime now = FClock();
    Load(ATasks, now);
    if (FEnabled) SummariseMissed(now);
    FState.SetLastRun(now);
    SetTimer();
}

void TReminderScheduler::SetTasks(const std::vector<TReminderTask>& ATasks)
{
    Load(ATasks, FClock());
    SetTimer();
}

void TReminderScheduler::TaskChanged(const TReminderTask& ATask)
{
    const auto [found, added] = FTasks.try_emplace(ATask.Key);
    TEntry& entry = found->second;
    const bool startMoved = added || entry.Fields.DateTimeStart != ATask.Fields.DateTimeStart;
    const bool wasArmed = entry.Armed;
    Disarm(ATask.Key, entry);
    entry.Fields = ATask.Fields;
    if (startMoved ? ShouldArm(ATask.Key, entry.Fields, FClock()) : wasArmed) Arm(ATask.Key, entry);
    SetTimer();
}

void TReminderScheduler::TaskRemoved(TReminderKey AKey)
{
    if (const auto found = FTasks.find(AKey); found != FTasks.end()) {
        Disarm(AKey, found->second);
        FTasks.erase(found);
    }
    FNotices.Withdraw(AKey);
    SetTimer();
}

void TReminderScheduler::End()
{
    FEnded = true;
    FTimer.stop();
    FState.SetLastRun(FClock());
}

void TReminderScheduler::Check()
{
    if (!FEnabled || FEnded) return;
    const TDateTime now = FClock();
    std::vector<TReminderTask> due;
    while (!FArmed.empty() && FArmed.begin()->first <= now) {
        const TReminderKey key = FArmed.begin()->second;
        TEntry& entry = FTasks.at(key);
        Disarm(key, entry);
        due.push_back({key, entry.Fields});
    }
    Announce(due);
    FState.SetLastRun(now);
    SetTimer();
}

std::optional<TDateTime> TReminderScheduler::NextDue() const
{
    if (FArmed.empty()) return std::nullopt;
    return FArmed.begin()->first;
}

std::optional<std::chrono::milliseconds> TReminderScheduler::TimerInterval() const
{
    if (!FTimer.isActive()) return std::nullopt;
    return std::chrono::milliseconds(FTimer.interval());
}

TDateTime TReminderScheduler::DueOf(const TTaskFields& AFields) const
{
    return AFields.DateTimeStart - FMinutesBefore / kMinutesPerDay;
}

bool TReminderScheduler::ShouldArm(TReminderKey AKey, const TTaskFields& AFields, TDateTime ANow) const
{
    const TDateTime start = AFields.DateTimeStart;
    return std::isfinite(start) && start > ANow && !SameMoment(FState.AnnouncedStart(AKey), start);
}

void TReminderScheduler::Arm(TReminderKey AKey, TEntry& AEntry)
{
    AEntry.Armed = true;
    FArmed.emplace(DueOf(AEntry.Fields), AKey);
}

void TReminderScheduler::Disarm(TReminderKey AKey, TEntry& AEntry)
{
    if (!AEntry.Armed) return;
    AEntry.Armed = false;
    FArmed.erase({DueOf(AEntry.Fields), AKey});
}

void TReminderScheduler::Load(const std::vector<TReminderTask>& ATasks, TDateTime ANow)
{
    FTasks.clear();
    for (const TReminderTask& task : ATasks) FTasks[task.Key].Fields = task.Fields;
    ArmWhatIsAhead(ANow);
}

void TReminderScheduler::ArmWhatIsAhead(TDateTime ANow)
{
    FArmed.clear();
    for (auto& [key, entry] : FTasks) {
        entry.Armed = false;
        if (ShouldArm(key, entry.Fields, ANow)) Arm(key, entry);
    }
}

void TReminderScheduler::SummariseMissed(TDateTime ANow)
{
    const std::optional<TDateTime> lastRun = FState.LastRun();
    if (!lastRun) return; // the first run knows of nothing missed
    std::vector<TReminderTask> missed;
    for (const auto& [key, entry] : FTasks) {
        const TTaskFields& fields = entry.Fields;
        if (fields.DateTimeStart > *lastRun && fields.DateTimeStart <= ANow && fields.DateTimeEnd > ANow &&
            !SameMoment(FState.AnnouncedStart(key), fields.DateTimeStart))
            missed.push_back({key, fields});
    }
    if (missed.empty()) return;
    std::sort(missed.begin(), missed.end(), ByStart);
    for (const TReminderTask& task : missed) FState.SetAnnouncedStart(task.Key, task.Fields.DateTimeStart);
    FNotices.Show(SummaryNotice(missed, TSummaryKind::WhileClosed));
}

void TReminderScheduler::Announce(const std::vector<TReminderTask>& ADue)
{
    // Kept first: a notice that cannot be shown is not tried again.
    for (const TReminderTask& task : ADue) FState.SetAnnouncedStart(task.Key, task.Fields.DateTimeStart);
    if (ADue.size() > kSeparateNotices) {
        FNotices.Show(SummaryNotice(ADue, TSummaryKind::AtOnce));
        return;
    }
    for (const TReminderTask& task : ADue) FNotices.Show(TaskNotice(task));
}

void TReminderScheduler::SetTimer()
{
    if (!FEnabled || FEnded || FArmed.empty()) {
        FTimer.stop();
        return;
    }
    // Rounded up (less what the days' last bits may add), so it never fires early.
    const double ahead = std::ceil((FArmed.begin()->first - FClock()) * kMsPerDay - 0.01);
    const double longest = static_cast<double>(FCheckInterval.count());
    FTimer.start(static_cast<int>(std::clamp(ahead, 0.0, longest)));
}

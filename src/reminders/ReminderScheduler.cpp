/*
 * Announces tasks a set number of minutes before they start, and sums up at Begin those that
 * started while the program was closed. FStarts holds the start of each task, FAhead the fields of
 * tasks worth keeping, and FArmed the due moments in order, so its first entry sets the timer.
 * When the single-shot timer fires, Check takes out what is due, announces it and sets the timer
 * again. FState remembers announced starts and the last run, which keeps a start from being
 * announced twice. Changes to the tasks or settings end in SetTimer, so the timer follows them.
 */
#include "reminders/ReminderScheduler.h"

#include "reminders/NoticeTexts.h"
#include "reminders/ReminderSettings.h"

#include <algorithm>
#include <cmath>

namespace {

// Moments are counted in days, so differences between them are scaled by these.
constexpr double kMsPerDay = 24.0 * 60 * 60 * 1000;
constexpr double kMinutesPerDay = 24.0 * 60;
// Starts kept elsewhere may have lost their milliseconds.
constexpr double kSameMomentDays = 0.5 / (24.0 * 60 * 60);

// Half a second is the limit: starts 0.4 s apart count as the same, 0.6 s apart as different. With
// no kept start the answer is false.
bool SameMoment(const std::optional<TDateTime>& AKept, TDateTime AStart)
{
    return AKept && std::abs(*AKept - AStart) < kSameMomentDays;
}

// Only a start still ahead can be armed.
bool IsAhead(TDateTime AStart, TDateTime ANow)
{
    return std::isfinite(AStart) && AStart > ANow;
}

// The key breaks ties, so tasks with equal starts get a definite order.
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
    // Single shot, because each Check works out the next wait anew; precise, because a coarse
    // timer may fire early.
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
    // Disarm finds an entry by computing its due moment again, so FArmed must be rebuilt whenever
    // the minutes change. Tasks already announced are unarmed and stay out, so a longer lead does
    // not repeat them.
    FMinutesBefore = std::clamp(AMinutes, 0, kMaxMinutesBefore);
    FArmed.clear();
    for (const auto& [key, ahead] : FAhead)
        if (ahead.Armed) FArmed.emplace(DueOf(ahead.Fields), key);
    SetTimer();
}

void TReminderScheduler::SetCheckInterval(std::chrono::milliseconds AInterval)
{
    FCheckInterval = std::max(AInterval, std::chrono::milliseconds(1));
    SetTimer();
}

void TReminderScheduler::Begin(const std::vector<TReminderTask>& ATasks)
{
    Begin(ATasks.size(), [&ATasks](std::size_t AIndex) { return ATasks[AIndex]; });
}

void TReminderScheduler::Begin(std::size_t ACount, const TTaskAt& ATaskAt)
{
    const TDateTime now = FClock();
    // The order matters: SummariseMissed looks up FStarts, which Load fills, and reads the last
    // run before the line below overwrites it.
    Load(ACount, ATaskAt, now);
    if (FEnabled) SummariseMissed(ACount, ATaskAt, now);
    FState.SetLastRun(now);
    SetTimer();
}

void TReminderScheduler::SetTasks(const std::vector<TReminderTask>& ATasks)
{
    SetTasks(ATasks.size(), [&ATasks](std::size_t AIndex) { return ATasks[AIndex]; });
}

void TReminderScheduler::SetTasks(std::size_t ACount, const TTaskAt& ATaskAt)
{
    // Unlike Begin, this sums up nothing: tasks already started are passed over silently.
    Load(ACount, ATaskAt, FClock());
    SetTimer();
}

void TReminderScheduler::TaskChanged(const TReminderTask& ATask)
{
    const TDateTime now = FClock();
    const TDateTime start = ATask.Fields.DateTimeStart;
    const auto [kept, added] = FStarts.try_emplace(ATask.Key, start);
    // A new task counts as moved. With the start unchanged the task keeps its armed state, so
    // editing the title of an announced task does not announce it again.
    const bool startMoved = added || kept->second != start;
    kept->second = start;

    bool wasArmed = false;
    if (const auto found = FAhead.find(ATask.Key); found != FAhead.end()) {
        wasArmed = found->second.Armed;
        // Must come before the new fields are stored, since the old start is needed to find the
        // entry in FArmed.
        Disarm(ATask.Key, found->second);
    }
    if (startMoved ? ShouldArm(ATask.Key, ATask.Fields, now) : wasArmed) {
        TAhead& ahead = FAhead[ATask.Key];
        ahead.Fields = ATask.Fields;
        Arm(ATask.Key, ahead);
    } else {
        KeepIfAhead(ATask, now);
    }
    SetTimer();
}

void TReminderScheduler::TaskRemoved(TReminderKey AKey)
{
    if (const auto found = FAhead.find(AKey); found != FAhead.end()) {
        // Disarm still needs the fields, so the erase comes after it.
        Disarm(AKey, found->second);
        FAhead.erase(found);
    }
    FStarts.erase(AKey);
    FNotices.Withdraw(AKey);
    SetTimer();
}

void TReminderScheduler::End()
{
    // Nothing here resets this, so later changes no longer start the timer.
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
        // Copied, because Disarm erases the entry it comes from.
        const TReminderKey key = FArmed.begin()->second;
        const auto found = FAhead.find(key); // an armed task has its fields
        Disarm(key, found->second);
        // A task announced ahead of its start keeps its fields, now unarmed; one that has started
        // gives them up and leaves FAhead.
        if (IsAhead(found->second.Fields.DateTimeStart, now)) {
            due.push_back({key, found->second.Fields});
        } else {
            due.push_back({key, std::move(found->second.Fields)});
            FAhead.erase(found);
        }
    }
    Announce(due);
    // Recorded at each check, so that after a sudden end the next Begin looks back only to here.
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
    // With 15 minutes, 15 / 1440 of a day is taken off, so a start at 10:00 is due at 9:45.
    return AFields.DateTimeStart - FMinutesBefore / kMinutesPerDay;
}

bool TReminderScheduler::ShouldArm(TReminderKey AKey, const TTaskFields& AFields, TDateTime ANow) const
{
    // The start decides, not the due moment: a task for 10:00 with 15 minutes' lead, entered at
    // 9:50, is armed although 9:45 is past, and the timer then fires at once.
    const TDateTime start = AFields.DateTimeStart;
    return IsAhead(start, ANow) && !SameMoment(FState.AnnouncedStart(AKey), start);
}

void TReminderScheduler::Arm(TReminderKey AKey, TAhead& AAhead)
{
    // The flag and the entry in FArmed change together, here and in Disarm.
    AAhead.Armed = true;
    FArmed.emplace(DueOf(AAhead.Fields), AKey);
}

void TReminderScheduler::Disarm(TReminderKey AKey, TAhead& AAhead)
{
    if (!AAhead.Armed) return;
    AAhead.Armed = false;
    FArmed.erase({DueOf(AAhead.Fields), AKey});
}

void TReminderScheduler::Load(std::size_t ACount, const TTaskAt& ATaskAt, TDateTime ANow)
{
    FStarts.clear();
    FAhead.clear();
    FArmed.clear();
    FStarts.reserve(ACount);
    for (std::size_t i = 0; i < ACount; ++i) {
        const TReminderTask task = ATaskAt(i);
        // For a key given twice the last one counts, in FAhead as well: if its start has passed,
        // KeepIfAhead erases what the earlier one left.
        FStarts.insert_or_assign(task.Key, task.Fields.DateTimeStart);
        KeepIfAhead(task, ANow);
    }
    ArmWhatIsAhead(ANow);
}

// Fields never outlive the start that made them worth keeping, so no old
// title can come back.
void TReminderScheduler::KeepIfAhead(const TReminderTask& ATask, TDateTime ANow)
{
    if (IsAhead(ATask.Fields.DateTimeStart, ANow))
        FAhead[ATask.Key].Fields = ATask.Fields;
    else
        FAhead.erase(ATask.Key);
}

void TReminderScheduler::ArmWhatIsAhead(TDateTime ANow)
{
    FArmed.clear();
    // A task left unarmed whose start passed can only come back with a change.
    for (auto it = FAhead.begin(); it != FAhead.end();) {
        auto& [key, ahead] = *it;
        // FArmed was emptied above, so the flag must drop too before ShouldArm decides afresh.
        ahead.Armed = false;
        if (!IsAhead(ahead.Fields.DateTimeStart, ANow)) {
            it = FAhead.erase(it);
            continue;
        }
        if (ShouldArm(key, ahead.Fields, ANow)) Arm(key, ahead);
        ++it;
    }
}

void TReminderScheduler::SummariseMissed(std::size_t ACount, const TTaskAt& ATaskAt, TDateTime ANow)
{
    const std::optional<TDateTime> lastRun = FState.LastRun();
    if (!lastRun) return; // the first run knows of nothing missed
    std::vector<TReminderTask> missed;
    for (std::size_t i = 0; i < ACount; ++i) {
        TReminderTask task = ATaskAt(i);
        const TTaskFields& fields = task.Fields;
        // Missed means started since the last run and not yet over. With a last run at 18:00 and
        // now 9:00 the next day, a task from 8:00 to 10:00 counts, one from 7:00 to 8:30 does not.
        if (fields.DateTimeStart > *lastRun && fields.DateTimeStart <= ANow && fields.DateTimeEnd > ANow &&
            FStarts.at(task.Key) == fields.DateTimeStart && // a key given twice: the last one counts
            !SameMoment(FState.AnnouncedStart(task.Key), fields.DateTimeStart))
            missed.push_back(std::move(task));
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
    // Above the limit one summary stands for all, in order of due moment; up to it each task gets
    // its own notice.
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
    // An overdue task gives 0 and fires at once. One three hours off with a check interval of a
    // minute waits a minute; Check then finds nothing due and sets the timer again, so a changed
    // clock is noticed within one interval.
    FTimer.start(static_cast<int>(std::clamp(ahead, 0.0, longest)));
}

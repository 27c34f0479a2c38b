// When reminders come: once at a task's moment (MinutesBefore earlier), the
// one summary of what started while the program was closed, nothing repeated
// after a restart or a postpone, the timer re-armed on changes and on jumps of
// the wall clock, and nothing at all while switched off.
#include "reminders/NoticeTexts.h"
#include "reminders/ReminderScheduler.h"

#include "PinnedMoment.h"
#include "ReminderTestSupport.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace std::chrono_literals;

namespace {

// Moments computed two ways differ in their last bits.
bool IsAt(const std::optional<TDateTime>& AMoment, TDateTime AExpected)
{
    // An empty moment yields false before it is dereferenced. TDateTime counts in days, so kSecond
    // / 1000 is one millisecond: far above the rounding of a double, far below the distances
    // tested here.
    return AMoment && std::abs(*AMoment - AExpected) < kSecond / 1000;
}

// A scheduler with its clock, state and notices at hand.
struct TRig {
    TPinnedSettings Settings;
    TManualClock Clock;
    // A copy, so it stays at the start while Clock.Moment moves on, and expected moments can be
    // written as offsets from it.
    const TDateTime T = Clock.Moment; // the test's start
    TMemoryReminderState State;
    TRecordingSink Sink;
    TReminderScheduler Scheduler{Sink, State, Clock.Function()};

    // Plays the timer's part without an event loop. The clock must be set before Check, which
    // decides by the current moment what is due.
    void MoveTo(TDateTime AMoment)
    {
        Clock.Moment = AMoment;
        Scheduler.Check();
    }
};

} // namespace

// Qt Test runs each private slot as a test of its own. The slots build their clock, state and sink
// afresh, so no test depends on what another left behind. Most drive the scheduler by hand through
// Check; only the test of clock jumps lets the real timer run.
class ReminderSchedulerQTest : public QObject {
    Q_OBJECT
private slots:
    void dueTaskIsAnnouncedOnceAtItsMoment()
    {
        TRig rig;
        const TReminderTask task = MakeReminderTask(7, u"Звонок", rig.T + 2 * kSecond, rig.T + kHour, u"клиенту");
        rig.Scheduler.Begin({task});
        // Two seconds lie below the cap on waits, so the interval is the exact distance to the
        // moment, in whole milliseconds.
        QCOMPARE(rig.Scheduler.TimerInterval(), std::optional(2000ms));

        // A check that comes early shows nothing and arms the timer again for what is left: 2 s -
        // 1.9 s leaves 100 ms at most.
        rig.MoveTo(rig.T + 1.9 * kSecond);
        QVERIFY(rig.Sink.Shown.empty());
        QVERIFY(rig.Scheduler.TimerInterval() && *rig.Scheduler.TimerInterval() <= 100ms);

        rig.MoveTo(rig.T + 2 * kSecond);
        QCOMPARE(rig.Sink.Shown.size(), std::size_t(1));
        QCOMPARE(rig.Sink.Shown[0], TaskNotice(task));
        // The state keeps the start that was announced, not the moment of the notice. A later run
        // compares starts to tell whether this one was already told.
        QCOMPARE(rig.State.AnnouncedStart(7), std::optional(task.Fields.DateTimeStart));
        QCOMPARE(rig.Scheduler.TimerInterval(), std::nullopt);

        rig.MoveTo(rig.T + kHour);
        QCOMPARE(rig.Sink.Shown.size(), std::size_t(1));
    }

    void minutesBeforeBringTheMomentForwardAndLongWaitsAreCapped()
    {
        TRig rig;
        rig.Scheduler.SetMinutesBefore(10);
        rig.Scheduler.Begin({MakeReminderTask(1, u"a", rig.T + 15 * kMinute, rig.T + kHour)});
        // 15 minutes ahead less 10 gives 5. The timer is still set only to the check interval,
        // because a longer sleep would miss a jump of the wall clock.
        QVERIFY(IsAt(rig.Scheduler.NextDue(), rig.T + 5 * kMinute));
        QCOMPARE(rig.Scheduler.TimerInterval(), std::optional(kReminderCheckInterval));

        rig.Scheduler.SetMinutesBefore(30);
        // 15 minutes less 30 lies a quarter of an hour back. NextDue keeps that past moment as it
        // is, while the timer's interval stops at zero instead of turning negative.
        QVERIFY(IsAt(rig.Scheduler.NextDue(), rig.T - 15 * kMinute));
        QCOMPARE(rig.Scheduler.TimerInterval(), std::optional(0ms)); // its start is ahead: at once
        rig.Scheduler.Check();
        QCOMPARE(rig.Sink.Shown.size(), std::size_t(1));

        // Added when its moment has passed but its start has not: at once too.
        rig.Scheduler.TaskChanged(MakeReminderTask(2, u"b", rig.T + 5 * kMinute, rig.T + kHour));
        rig.Scheduler.Check();
        QCOMPARE(rig.Sink.Shown.size(), std::size_t(2));
        QCOMPARE(rig.Sink.Shown[1].Key, std::optional<TReminderKey>(2));
    }

    void whatStartedWhileClosedGetsOneSummary()
    {
        TRig rig;
        const TDateTime t = rig.T;
        // The last run and the current moment bound what counts as missed: starts within these ten
        // hours.
        rig.State.Last = t - 10 * kHour;
        rig.State.Announced[5] = t - 30 * kMinute;
        // Only keys 1 and 2 belong in the summary. Key 3 started in the window but ended an hour
        // ago, key 4 started an hour before the last run, key 5 has its very start recorded as
        // announced, and key 6 is still to come.
        const std::vector<TReminderTask> tasks = {
            MakeReminderTask(2, u"second", t - 1 * kHour, t + 2 * kHour),
            MakeReminderTask(1, u"first", t - 2 * kHour, t + 1 * kHour),
            MakeReminderTask(3, u"ended", t - 3 * kHour, t - 1 * kHour),
            MakeReminderTask(4, u"before the last run", t - 11 * kHour, t + 1 * kHour),
            MakeReminderTask(5, u"announced", t - 30 * kMinute, t + 1 * kHour),
            MakeReminderTask(6, u"ahead", t + 1 * kHour, t + 2 * kHour),
        };
        rig.Scheduler.Begin(tasks);

        QCOMPARE(rig.Sink.Shown.size(), std::size_t(1));
        // Key 1, which started first, is listed before key 2 although it was handed over after it.
        QCOMPARE(rig.Sink.Shown[0], SummaryNotice({tasks[1], tasks[0]}, TSummaryKind::WhileClosed));
        // Tasks named in the summary are recorded like those announced singly, or the next start
        // would report them again.
        QCOMPARE(rig.State.AnnouncedStart(1), std::optional(t - 2 * kHour));
        QCOMPARE(rig.State.AnnouncedStart(2), std::optional(t - 1 * kHour));
        // Begin stores the current moment itself, without waiting for End.
        QCOMPARE(rig.State.LastRun(), std::optional(t));
        QVERIFY(IsAt(rig.Scheduler.NextDue(), t + 1 * kHour));

        // The very first run knows of nothing missed.
        TRig first;
        // With no last run in the state there is no window, so the same tasks that gave a summary
        // above give none here. The moment is stored all the same, for the next start to count
        // from.
        first.Scheduler.Begin(tasks);
        QVERIFY(first.Sink.Shown.empty());
        QCOMPARE(first.State.LastRun(), std::optional(t));
    }

    void aRestartRepeatsNothing()
    {
        TPinnedSettings settings;
        // Outlives the three schedulers below and is the only thing passed from one run to the
        // next, apart from the clock.
        TMemoryReminderState kept;
        TManualClock clock;
        const TDateTime t = clock.Moment;
        // Five minutes ahead: a is announced before its start, and the program
        // ends before it.
        const std::vector<TReminderTask> tasks = {MakeReminderTask(1, u"a", t + 6 * kMinute, t + kHour),
                                                  MakeReminderTask(2, u"b", t + 8 * kMinute, t + kHour)};
        TRecordingSink firstRun;
        {
            TReminderScheduler scheduler(firstRun, kept, clock.Function());
            // Puts a's moment at one minute and b's at three. The check at one minute announces a
            // alone, and the run ends at two, before b is due.
            scheduler.SetMinutesBefore(5);
            scheduler.Begin(tasks);
            clock.Moment = t + kMinute;
            scheduler.Check();
            clock.Moment = t + 2 * kMinute;
            scheduler.End();
            QCOMPARE(scheduler.TimerInterval(), std::nullopt);
        }
        QCOMPARE(firstRun.Shown.size(), std::size_t(1));

        // Started again after both starts: a was announced, b started while closed.
        clock.Moment = t + 10 * kMinute;
        TRecordingSink secondRun;
        {
            // Both starts, at six and eight minutes, lie after the last run at two and before the
            // current ten. Only a's recorded start keeps it out of the summary.
            TReminderScheduler scheduler(secondRun, kept, clock.Function());
            scheduler.Begin(tasks);
        }
        QCOMPARE(secondRun.Shown.size(), std::size_t(1));
        QCOMPARE(secondRun.Shown[0], SummaryNotice({tasks[1]}, TSummaryKind::WhileClosed));

        // And once more, as after a crash that kept no last run: nothing.
        kept.Last = t;
        TRecordingSink thirdRun;
        TReminderScheduler scheduler(thirdRun, kept, clock.Function());
        scheduler.Begin(tasks);
        QVERIFY(thirdRun.Shown.empty());
    }

    void aPostponeRearmsOnlyWhenTheStartMoves()
    {
        TRig rig;
        const TDateTime t = rig.T;
        TReminderTask task = MakeReminderTask(1, u"a", t + kMinute, t + kHour);
        rig.Scheduler.Begin({task});
        rig.MoveTo(t + 2 * kMinute);
        QCOMPARE(rig.Sink.Shown.size(), std::size_t(1));

        // Only the end moves, so the start still equals the announced one and nothing is armed.
        task.Fields.DateTimeEnd += OneHour; // "1h"
        rig.Scheduler.TaskChanged(task);
        task.Fields.DateTimeEnd += 1.0; // "1d"
        rig.Scheduler.TaskChanged(task);
        QCOMPARE(rig.Scheduler.TimerInterval(), std::nullopt);

        // The new start differs from the one announced at one minute, so the task counts as not
        // yet announced and waits again.
        task.Fields.DateTimeStart = t + 10 * kMinute; // the user moved the start
        rig.Scheduler.TaskChanged(task);
        QVERIFY(IsAt(rig.Scheduler.NextDue(), t + 10 * kMinute));

        // A change that keeps the start keeps a waiting reminder.
        task.Fields.Title = u"renamed";
        // The waiting reminder stays armed but takes over the new fields, so the notice carries
        // the new title.
        rig.Scheduler.TaskChanged(task);
        rig.MoveTo(t + 10 * kMinute);
        QCOMPARE(rig.Sink.Shown.size(), std::size_t(2));
        QCOMPARE(rig.Sink.Shown[1].Summary, QStringLiteral("renamed"));
    }

    void wallClockJumpsAreNoticedByTheTimer()
    {
        TRig rig;
        const TDateTime t = rig.T;
        // The timer runs in real time while the clock is set by hand. A short cap makes it look at
        // the clock every 20 ms instead of at the normal interval.
        rig.Scheduler.SetCheckInterval(20ms);
        rig.Scheduler.Begin({MakeReminderTask(1, u"a", t + kHour, t + 3 * kHour),
                             MakeReminderTask(2, u"b", t + 2 * kHour, t + 3 * kHour)});

        // No Check is called from here on: QTRY_COMPARE runs the event loop, and the timer alone
        // must find that the first task is due.
        rig.Clock.Moment = t + kHour + kSecond; // a resume an hour later
        QTRY_COMPARE(rig.Sink.Shown.size(), std::size_t(1));
        QCOMPARE(rig.Sink.Shown[0].Key, std::optional<TReminderKey>(1));

        rig.Clock.Moment = t - 1.0; // set back a day
        // Long enough for several timer ticks. The first task's start is ahead again by the clock,
        // yet it must not be announced a second time.
        QTest::qWait(100);
        QCOMPARE(rig.Sink.Shown.size(), std::size_t(1));
        QVERIFY(IsAt(rig.Scheduler.NextDue(), t + 2 * kHour));
        // The second task is now 26 hours away, but the wait stays capped.
        QCOMPARE(rig.Scheduler.TimerInterval(), std::optional(20ms));

        rig.Clock.Moment = t + 2 * kHour;
        QTRY_COMPARE(rig.Sink.Shown.size(), std::size_t(2));
        QCOMPARE(rig.Sink.Shown[1].Key, std::optional<TReminderKey>(2));
    }

    void switchedOffShowsNothingAndNothingWaits()
    {
        TRig rig;
        const TDateTime t = rig.T;
        // With this last run the first task would count as missed, so the empty sink below shows
        // that the switch holds back the summary too.
        rig.State.Last = t - kHour;
        rig.Scheduler.SetEnabled(false);
        rig.Scheduler.Begin({MakeReminderTask(1, u"missed", t - kMinute, t + kHour),
                             MakeReminderTask(2, u"soon", t + kMinute, t + kHour),
                             MakeReminderTask(3, u"later", t + 2 * kHour, t + 3 * kHour)});
        QCOMPARE(rig.Scheduler.TimerInterval(), std::nullopt);
        rig.MoveTo(t + 5 * kMinute);
        QVERIFY(rig.Sink.Shown.empty());
        // The last run is stored even while switched off. It holds Begin's moment, not the five
        // minutes later of the check.
        QCOMPARE(rig.State.LastRun(), std::optional(t));

        // On again: what passed meanwhile is let pass, what is ahead waits.
        rig.Scheduler.SetEnabled(true);
        // At five minutes the first two starts are behind and are dropped without a notice; the
        // third becomes the next due.
        QVERIFY(IsAt(rig.Scheduler.NextDue(), t + 2 * kHour));
        rig.Scheduler.Check();
        QVERIFY(rig.Sink.Shown.empty());
    }

    void aRemovedTaskIsWithdrawnAndTheTimerMovesOn()
    {
        TRig rig;
        const TDateTime t = rig.T;
        rig.Scheduler.Begin({MakeReminderTask(1, u"a", t + kMinute, t + kHour),
                             MakeReminderTask(2, u"b", t + 2 * kMinute, t + kHour)});
        rig.Scheduler.TaskRemoved(1);
        // The sink is asked to withdraw although no notice was shown for this task yet.
        QCOMPARE(rig.Sink.Withdrawn, std::vector<TReminderKey>{1});
        QVERIFY(IsAt(rig.Scheduler.NextDue(), t + 2 * kMinute));
        rig.Scheduler.TaskRemoved(2);
        QCOMPARE(rig.Scheduler.TimerInterval(), std::nullopt);
    }

    void manyDueTogetherGetOneSummary()
    {
        TRig rig;
        const TDateTime t = rig.T;
        std::vector<TReminderTask> tasks;
        // One task more than may get separate notices, each with its own minute. The jump of an
        // hour makes them all due in a single check.
        for (TReminderKey key = 1; key <= kSeparateNotices + 1; ++key)
            tasks.push_back(MakeReminderTask(key, u"t", t + key * kMinute, t + kHour));
        rig.Scheduler.Begin(tasks);
        rig.MoveTo(t + kHour);
        QCOMPARE(rig.Sink.Shown.size(), std::size_t(1));
        QCOMPARE(rig.Sink.Shown[0], SummaryNotice(tasks, TSummaryKind::AtOnce));

        TRig few;
        // One task fewer is exactly the limit, and each then gets its own notice.
        tasks.pop_back();
        few.Scheduler.Begin(tasks);
        few.MoveTo(t + kHour);
        QCOMPARE(few.Sink.Shown.size(), kSeparateNotices);
    }

    void aChangedTaskIsAnnouncedWithItsLatestFields()
    {
        // Starts as offsets from the test's start; the task is loaded with the
        // first, then changed with the others in turn.
        struct TCase {
            const char* Name;
            std::vector<std::pair<std::u16string, TDateTime>> Versions;
            bool Announced;
        };
        const TDateTime past = -kHour;
        const TDateTime ahead = 10 * kMinute;
        // In the third row the reminder armed for 10 minutes is dropped by the move an hour back,
        // then armed for 20 and shown as "new". The fourth returns to its first start: a start
        // that was dropped without a notice must not count as announced.
        const std::vector<TCase> cases = {
            {"past, then ahead", {{u"old", past}, {u"new", ahead}}, true},
            {"ahead, renamed", {{u"old", ahead}, {u"new", ahead}}, true},
            {"ahead, into the past, ahead again", {{u"old", ahead}, {u"mid", past}, {u"new", 2 * ahead}}, true},
            {"ahead, into the past, back to its start", {{u"old", ahead}, {u"mid", past}, {u"new", ahead}}, true},
            {"ahead, into the past, renamed", {{u"old", ahead}, {u"mid", past}, {u"new", past}}, false},
            {"past, renamed", {{u"old", past}, {u"new", past}}, false},
        };
        for (const TCase& c : cases) {
            TRig rig;
            // Every version has the same key, so each replaces the one before. The end, at two
            // hours, stays ahead of the check at one hour.
            const auto version = [&](std::size_t AIndex) {
                const auto& [title, start] = c.Versions[AIndex];
                return MakeReminderTask(1, title, rig.T + start, rig.T + 2 * kHour);
            };
            rig.Scheduler.Begin({version(0)});
            for (std::size_t i = 1; i < c.Versions.size(); ++i) rig.Scheduler.TaskChanged(version(i));
            rig.MoveTo(rig.T + kHour);

            // At most one notice, built from the last version; an earlier title or start would
            // make the comparison fail.
            const std::vector<TNotice> expected =
                c.Announced ? std::vector{TaskNotice(version(c.Versions.size() - 1))} : std::vector<TNotice>{};
            QVERIFY2(rig.Sink.Shown == expected, c.Name);
        }
    }

    void aKeyGivenTwiceAtTheStartCountsOnceAsTheLastOne()
    {
        TRig rig;
        const TDateTime t = rig.T;
        rig.State.Last = t - kHour;
        const TReminderTask last = MakeReminderTask(1, u"last", t - kMinute, t + kHour);
        // Both entries started after the last run, so counting entries instead of keys would put
        // the task into the summary twice.
        rig.Scheduler.Begin({MakeReminderTask(1, u"first", t - 2 * kMinute, t + kHour), last});
        QCOMPARE(rig.Sink.Shown.size(), std::size_t(1));
        QCOMPARE(rig.Sink.Shown[0], SummaryNotice({last}, TSummaryKind::WhileClosed));
    }

    void startsThatAreNoMomentAreNeverArmed()
    {
        TRig rig;
        // Neither value can be turned into a timer interval: converting NaN or infinity to an
        // integer is undefined in C++, and comparisons with NaN are false. Such starts must be
        // kept out before any arithmetic.
        rig.Scheduler.Begin({MakeReminderTask(1, u"nan", std::nan(""), 0),
                             MakeReminderTask(2, u"inf", std::numeric_limits<double>::infinity(), 0)});
        QCOMPARE(rig.Scheduler.TimerInterval(), std::nullopt);
    }
};

// Gives the test a QCoreApplication, whose event loop the timer needs, without asking for a
// display.
QTEST_GUILESS_MAIN(ReminderSchedulerQTest)
#include "ReminderSchedulerQTest.moc"

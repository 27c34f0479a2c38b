// The reminders fed by the task list's door: every change (a load too)
// re-arms the one timer for the next task due, a postpone from a notice
// announces nothing again, a deleted task's notice is taken back, and
// without a bus or with reminders off no timer runs.
#include "app/TaskReminders.h"
#include "reminders/NoticeTexts.h"

#include "PinnedMoment.h"
#include "ReminderTestSupport.h"

#include <QtTest>

#include <optional>

namespace {

TReminderSettings On(int AMinutesBefore = 0)
{
    return {true, AMinutesBefore, false};
}

// The task list, the reminders fed by it, and what they showed and kept.
struct TRig {
    TPinnedSettings Settings;
    TManualClock Clock;
    const TDateTime T = Clock.Moment;
    TTaskListModel Tasks;
    TMemoryReminderState State;
    TRecordingSink Sink;
    TTaskReminders Reminders{Tasks, Sink, State, Clock.Function()};

    TRig(std::initializer_list<TTaskFields> ATasks)
    {
        Tasks.Load([&](TAITaskList& AList) {
            for (const TTaskFields& fields : ATasks) {
                ComPtr<TAITask> task = TAITask::Create(nullptr, 0);
                ApplyFields(*task, fields);
                AList.Add(task);
            }
        });
    }
    std::optional<TDateTime> NextDue() const { return Reminders.Scheduler().NextDue(); }
    void MoveTo(TDateTime AMoment)
    {
        Clock.Moment = AMoment;
        Reminders.Scheduler().Check();
    }
};

TTaskFields Task(const std::u16string& ATitle, TDateTime AStart, TDateTime AEnd)
{
    return MakeReminderTask(0, ATitle, AStart, AEnd).Fields;
}

bool IsAt(const std::optional<TDateTime>& AMoment, TDateTime AExpected)
{
    return AMoment && std::abs(*AMoment - AExpected) < kSecond / 1000;
}

} // namespace

class TaskRemindersQTest : public QObject {
    Q_OBJECT
private slots:
    // Each operation of the door moves the one timer to the task due next.
    void everyChangeThroughTheDoorReArmsTheTimer()
    {
        const TManualClock clock;
        const TDateTime t = clock.Moment;
        TRig rig{Task(u"Утро", t + kHour, t + 2 * kHour), Task(u"Прошло", t - kHour, t + kHour)};
        rig.Reminders.Begin(On(), true);
        QVERIFY(IsAt(rig.NextDue(), t + kHour));
        QVERIFY(rig.Reminders.Scheduler().TimerInterval());

        const TTaskKey soon = rig.Tasks.Add(Task(u"Скоро", t + kMinute, t + kHour), TChangeSource::User);
        QVERIFY(IsAt(rig.NextDue(), t + kMinute));
        TTaskFields moved = rig.Tasks.Find(soon).Fields();
        moved.DateTimeStart = t + 3 * kHour;
        QVERIFY(rig.Tasks.Edit(rig.Tasks.IndexOf(soon), moved, TChangeSource::Sync));
        QVERIFY(IsAt(rig.NextDue(), t + kHour));

        const TTaskKey first = rig.Tasks.KeyAt(0);
        QVERIFY(rig.Tasks.Delete(0, TChangeSource::User));
        QCOMPARE(rig.Sink.Withdrawn, std::vector<TReminderKey>{first});
        QVERIFY(IsAt(rig.NextDue(), t + 3 * kHour));
        QVERIFY(rig.Tasks.Undo(TChangeSource::User)); // back with its key
        QVERIFY(IsAt(rig.NextDue(), t + kHour));

        rig.Tasks.Load([&](TAITaskList& AList) {
            ComPtr<TAITask> task = TAITask::Create(nullptr, 0);
            ApplyFields(*task, Task(u"Новое", t + 2 * kMinute, t + kHour));
            AList.Add(task);
        });
        QVERIFY(IsAt(rig.NextDue(), t + 2 * kMinute));
        rig.Tasks.Load([](TAITaskList&) {});
        QVERIFY(!rig.NextDue());
        QVERIFY(!rig.Reminders.Scheduler().TimerInterval()); // none when nothing is ahead
        QVERIFY(rig.Sink.Shown.empty());
    }

    // Announced once at its moment; "1h" from the notice moves only the end,
    // so the task is not announced again, while moving its start arms it.
    void aPostponeFromTheNoticeAnnouncesNothingAgain()
    {
        const TManualClock clock;
        const TDateTime t = clock.Moment;
        TRig rig{Task(u"Звонок", t + 2 * kSecond, t + kHour)};
        rig.Reminders.Begin(On(), true);
        rig.MoveTo(t + 2 * kSecond);
        QCOMPARE(rig.Sink.Shown.size(), std::size_t(1));
        QCOMPARE(rig.Sink.Shown[0], TaskNotice({rig.Tasks.KeyAt(0), rig.Tasks.At(0).Fields()}));

        QVERIFY(rig.Tasks.Postpone(0, OneHour, TChangeSource::Reminder));
        QVERIFY(!rig.NextDue());
        rig.MoveTo(t + 3 * kSecond);
        QCOMPARE(rig.Sink.Shown.size(), std::size_t(1));

        TTaskFields later = rig.Tasks.At(0).Fields();
        later.DateTimeStart = t + kMinute;
        QVERIFY(rig.Tasks.Edit(0, later, TChangeSource::User));
        rig.MoveTo(t + kMinute);
        QCOMPARE(rig.Sink.Shown.size(), std::size_t(2));
    }

    // Without a bus, or switched off, no timer runs and nothing is shown;
    // switched on, what is still ahead is armed.
    void offOrWithoutABusNothingWaits_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("off") << false << true;
        QTest::newRow("no bus") << true << false;
    }
    void offOrWithoutABusNothingWaits()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, reachable);
        const TManualClock clock;
        const TDateTime t = clock.Moment;
        TRig rig{Task(u"Звонок", t + 2 * kSecond, t + kHour), Task(u"Позже", t + kHour, t + 2 * kHour)};
        rig.State.Last = t - kHour;
        rig.Tasks.Add(Task(u"Пропущено", t - kMinute, t + kHour), TChangeSource::User);
        rig.Reminders.Begin({enabled, 0, false}, reachable);
        QVERIFY(!rig.Reminders.Scheduler().TimerInterval());
        rig.MoveTo(t + 3 * kSecond);
        QVERIFY(rig.Sink.Shown.empty());

        rig.Reminders.Apply(On());
        QCOMPARE(rig.Reminders.Scheduler().TimerInterval().has_value(), reachable);
        rig.MoveTo(t + kHour);
        QCOMPARE(rig.Sink.Shown.size(), std::size_t(reachable ? 1 : 0));
    }

    // What started while the program was closed comes as one summary at
    // Begin, and MinutesBefore moves every moment earlier.
    void beginSumsUpTheMissedAndHonoursMinutesBefore()
    {
        const TManualClock clock;
        const TDateTime t = clock.Moment;
        TRig rig{Task(u"Первое", t - 2 * kMinute, t + kHour), Task(u"Второе", t - kMinute, t + kHour),
                 Task(u"Закончилось", t - 2 * kMinute, t - kMinute), Task(u"Впереди", t + kHour, t + 2 * kHour)};
        rig.State.Last = t - 3 * kMinute;
        rig.Reminders.Begin(On(10), true);
        QCOMPARE(rig.Sink.Shown.size(), std::size_t(1));
        QCOMPARE(rig.Sink.Shown[0],
                 SummaryNotice({{rig.Tasks.KeyAt(0), rig.Tasks.At(0).Fields()},
                                {rig.Tasks.KeyAt(1), rig.Tasks.At(1).Fields()}},
                               TSummaryKind::WhileClosed));
        QVERIFY(IsAt(rig.NextDue(), t + kHour - 10 * kMinute));
    }
};

QTEST_GUILESS_MAIN(TaskRemindersQTest)
#include "TaskRemindersQTest.moc"

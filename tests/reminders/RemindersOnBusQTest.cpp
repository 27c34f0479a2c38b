// The reminders as the program will run them, on a private bus with a
// notification service of the tests' own: a task due in two seconds gets
// exactly one notice with its texts, its "1h" reaches the program's postpone
// (which moves only the end, so nothing is announced again), and a restart
// with the kept state repeats nothing.
#include "reminders/NotificationClient.h"
#include "reminders/ReminderScheduler.h"

#include "FakeNotificationServer.h"
#include "PinnedMoment.h"
#include "PrivateBus.h"
#include "ReminderTestSupport.h"
#include "TempDir.h"

#include <QtTest>

namespace {

// The program's side: postpones its tasks as "1h" and "1d" do and tells the
// scheduler, as every change through the task list will.
class TProgramSide : public IReminderActions {
public:
    explicit TProgramSide(std::vector<TReminderTask>& ATasks) : FTasks(ATasks) {}
    TReminderScheduler* Scheduler = nullptr;
    std::vector<TReminderKey> Selected;

    void PostponeTask(TReminderKey AKey, TPostponeStep AStep) override
    {
        for (TReminderTask& task : FTasks)
            if (task.Key == AKey) {
                task.Fields.DateTimeEnd += AStep == TPostponeStep::Hour ? OneHour : 1.0;
                Scheduler->TaskChanged(task);
            }
    }
    void ShowTask(TReminderKey AKey) override { Selected.push_back(AKey); }

private:
    std::vector<TReminderTask>& FTasks;
};

// Counts what reaches the client.
class TCountingSink : public INoticeSink {
public:
    explicit TCountingSink(INoticeSink& ANext) : FNext(ANext) {}
    int Shown = 0;
    void Show(const TNotice& ANotice) override
    {
        ++Shown;
        FNext.Show(ANotice);
    }
    void Withdraw(TReminderKey AKey) override { FNext.Withdraw(AKey); }

private:
    INoticeSink& FNext;
};

} // namespace

class RemindersOnBusQTest : public QObject {
    Q_OBJECT
private slots:
    void aDueTaskIsAnnouncedOnceAndItsHourPostponesIt()
    {
        TPinnedSettings settings;
        TempDir dir;
        TPrivateBus bus(dir.path(), std::vector<TActivation>{});
        TFakeNotificationServer server(bus.Address());
        const QString connection = QStringLiteral("zm-reminders-program");
        QDBusConnection programBus = QDBusConnection::connectToBus(QString::fromStdString(bus.Address()), connection);

        TManualClock clock;
        const TDateTime t = clock.Moment;
        std::vector<TReminderTask> tasks = {
            MakeReminderTask(42, u"Позвонить", t + kMinute + 2 * kSecond, t + kHour, u"клиенту <ООО «Рога & копыта»>"),
            MakeReminderTask(43, u"Позже", t + kHour, t + 2 * kHour)};
        TMemoryReminderState kept;
        {
            TProgramSide program(tasks);
            TNotificationClient client(programBus, program);
            TCountingSink sink(client);
            TReminderScheduler scheduler(sink, kept, clock.Function());
            program.Scheduler = &scheduler;
            scheduler.SetMinutesBefore(1);
            scheduler.Begin(tasks);

            clock.Moment = t + 2 * kSecond;
            scheduler.Check();
            scheduler.Check();
            QTRY_COMPARE(server.Notices().size(), std::size_t(1));
            const TFakeNotificationServer::TNotify& notice = server.Notices()[0];
            QCOMPARE(notice.Summary, QStringLiteral("Позвонить"));
            QCOMPARE(notice.Body, QStringLiteral("клиенту &lt;ООО «Рога &amp; копыта»&gt;\n"
                                                 "02.03.2026 09:01:02 – 02.03.2026 10:00:00"));
            QVERIFY(notice.Actions.contains(QStringLiteral("Отложить на 1 час")));

            server.InvokeAction(notice.Id, QStringLiteral("postpone-hour"));
            QTRY_COMPARE(tasks[0].Fields.DateTimeEnd, t + kHour + OneHour);
            QCOMPARE(sink.Shown, 1); // the start did not move
            clock.Moment = t + 3 * kSecond;
            scheduler.End();
        }

        // Started again after its start, before its end: the kept state says
        // it was announced, so it is not among the missed.
        clock.Moment = t + 2 * kMinute;
        TProgramSide program(tasks);
        TNotificationClient client(programBus, program);
        TCountingSink sink(client);
        TReminderScheduler scheduler(sink, kept, clock.Function());
        scheduler.SetMinutesBefore(1);
        scheduler.Begin(tasks);
        QCOMPARE(sink.Shown, 0);
        QCOMPARE(server.Notices().size(), std::size_t(1));
        QDBusConnection::disconnectFromBus(connection);
    }
};

QTEST_GUILESS_MAIN(RemindersOnBusQTest)
#include "RemindersOnBusQTest.moc"

// The real ZM_Tasks program on a private bus with a notification service of
// the test's own: a task due in two seconds gets exactly one notice, its "1h"
// moves the end in the task file, a restart repeats nothing (a notice that
// came a minute before the start is not shown again), what started while the
// program was closed comes as one summary, and without a service, or with
// one that never answers, nothing hangs: the program ends the normal way.
#include "platform/AnsiText.h"

#include "FakeNotificationServer.h"
#include "Files.h"
#include "PrivateBus.h"
#include "ProgramRun.h"
#include "TempDir.h"
#include "ThreeTasks.h"

#include <QDateTime>
#include <QtTest>

#include <csignal>
#include <filesystem>
#include <memory>
#include <sys/wait.h>

#ifndef ZM_TASKS_EXE
#error "ZM_TASKS_EXE must name the ZM_Tasks program"
#endif

namespace {

constexpr int kPatienceMs = 30000;

// Now plus ASeconds as the task file writes it (C locale: dd.mm.yyyy hh:nn:ss).
std::u16string At(qint64 ASeconds)
{
    return QDateTime::currentDateTime().addSecs(ASeconds).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")).toStdU16String();
}

// The program in a work folder of the test's own, with its settings file.
struct TRig {
    TRig()
    {
        std::filesystem::create_directories(Work / "DataBase");
        WriteBytes(Dir / "config/ZM/ZM_Tasks.conf", "[Reminders]\nMinutesBefore=1\n");
    }
    std::unique_ptr<TProgramRun> Start() const
    {
        return std::make_unique<TProgramRun>(
            ZM_TASKS_EXE, Work,
            TProgramRunOptions{.Environment = {"XDG_CONFIG_HOME=" + (Dir / "config").string()},
                               .BusAddress = Bus.Address()});
    }
    std::string TaskFile() const { return ReadBytes(Work / "DataBase/tasks.txt"); }
    void WriteTasks(const std::vector<TTaskLines>& ATasks) const { WriteBytes(Work / "DataBase/tasks.txt", FileText(ATasks)); }

    TempDir Dir;
    std::filesystem::path Work = Dir / "work";
    TPrivateBus Bus{Dir.path(), std::vector<TActivation>{}};
};

// SIGTERM once the program handles it: it must end the normal way, with 0.
bool EndsNormally(TProgramRun& ARun)
{
    if (!ARun.WaitHandles(SIGTERM) || kill(ARun.Pid(), SIGTERM) != 0) return false;
    const int status = ARun.WaitEnd();
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

class MainProcessRemindersQTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SetAnsiCodePage("WINDOWS-1251"); }

    void noticesPostponesRestartsAndTheMissedSummary()
    {
        TRig rig;
        TFakeNotificationServer server(rig.Bus.Address());
        // Due a minute before its start, which is two seconds from now.
        const std::u16string start = At(62), end = At(3600), endAfterHour = At(7200);
        std::vector<TTaskLines> tasks = {{u"n1", u"Позвонить", u"клиенту", start, end},
                                         {u"n2", u"Потом", u"", At(86400), At(90000)}};
        rig.WriteTasks(tasks);
        auto run = rig.Start();
        QTRY_COMPARE_WITH_TIMEOUT(server.Notices().size(), std::size_t(1), kPatienceMs);
        const TFakeNotificationServer::TNotify notice = server.Notices()[0];
        QCOMPARE(notice.Summary, QStringLiteral("Позвонить"));
        QCOMPARE(notice.Body, QStringLiteral("клиенту\n%1 – %2").arg(QString::fromStdU16String(start),
                                                                     QString::fromStdU16String(end)));
        QTest::qWait(1000);
        QCOMPARE(server.Notices().size(), std::size_t(1));

        server.InvokeAction(notice.Id, QStringLiteral("postpone-hour"));
        tasks[0].End = endAfterHour;
        QTRY_COMPARE_WITH_TIMEOUT(rig.TaskFile(), FileText(tasks), kPatienceMs);
        QVERIFY(EndsNormally(*run));

        // Started again before the task's start, after its moment: announced
        // already, so nothing is shown. A task added meanwhile shows the
        // program is up.
        tasks.push_back({u"n3", u"Новое", u"", At(62), At(3600)});
        rig.WriteTasks(tasks);
        run = rig.Start();
        QTRY_COMPARE_WITH_TIMEOUT(server.Notices().size(), std::size_t(2), kPatienceMs);
        QCOMPARE(server.Notices()[1].Summary, QStringLiteral("Новое"));
        QTest::qWait(1000);
        QCOMPARE(server.Notices().size(), std::size_t(2));
        QVERIFY(EndsNormally(*run));

        // Two tasks started while the program was closed: one notice for both.
        QTest::qWait(2000);
        tasks.push_back({u"n4", u"Первое пропущенное", u"", At(-1), At(3600)});
        tasks.push_back({u"n5", u"Второе пропущенное", u"", At(-1), At(3600)});
        tasks.push_back({u"n6", u"Закончилось", u"", At(-1), At(-1)});
        rig.WriteTasks(tasks);
        run = rig.Start();
        QTRY_COMPARE_WITH_TIMEOUT(server.Notices().size(), std::size_t(3), kPatienceMs);
        const TFakeNotificationServer::TNotify summary = server.Notices()[2];
        QCOMPARE(summary.Summary, QStringLiteral("Пока программа была закрыта, начались задания: 2"));
        QVERIFY2(summary.Body.contains(QStringLiteral("Первое пропущенное")) &&
                     summary.Body.contains(QStringLiteral("Второе пропущенное")) &&
                     !summary.Body.contains(QStringLiteral("Закончилось")),
                 qPrintable(summary.Body));
        QTest::qWait(1000);
        QCOMPARE(server.Notices().size(), std::size_t(3));
        QVERIFY(EndsNormally(*run));
    }

    // A task comes due; the service is missing, or takes the call and never
    // answers: the program still ends the normal way, its tasks saved.
    void withoutAnAnsweringServiceNothingHangs_data()
    {
        QTest::addColumn<bool>("present");
        QTest::newRow("no service") << false;
        QTest::newRow("a service that never answers") << true;
    }
    void withoutAnAnsweringServiceNothingHangs()
    {
        QFETCH(bool, present);
        TRig rig;
        TFakeNotificationServer server(rig.Bus.Address(), {QStringLiteral("actions")}, present);
        server.Hold();
        const std::vector<TTaskLines> tasks = {{u"n1", u"Позвонить", u"", At(61), At(3600)}};
        rig.WriteTasks(tasks);
        auto run = rig.Start();
        if (present) QTRY_VERIFY_WITH_TIMEOUT(server.CallsTaken() > 0, kPatienceMs);
        else QTest::qWait(3000);
        QVERIFY(EndsNormally(*run));
        QCOMPARE(rig.TaskFile(), FileText(tasks));
    }
};

QTEST_GUILESS_MAIN(MainProcessRemindersQTest)
#include "MainProcessRemindersQTest.moc"

// The main window's reminders on a private bus, with a notification service
// of the test's own and a clock the test moves: a task due in two seconds
// gets exactly one notice with its texts, its "1h" moves the end in the task
// file (undoably), a click shows the next task's line, and the settings
// dialog switches them and the start at login.
#include "app/RemindersDialog.h"
#include "app/TaskReminders.h"
#include "app/unMain.h"
#include "platform/AnsiText.h"
#include "reminders/AutostartEntry.h"

#include "FakeNotificationServer.h"
#include "Files.h"
#include "MainWindowSupport.h"
#include "PrivateBus.h"
#include "ReminderTestSupport.h"
#include "TaskEditorAnswer.h"
#include "TestWorkspace.h"
#include "ThreeTasks.h"

#include <QCheckBox>
#include <QSettings>
#include <QSpinBox>
#include <QtTest>

#include <filesystem>
#include <memory>

namespace {

const char* const kTaskFile = "DataBase/tasks.txt";
const TDateTime kStart = EncodeDateTime({2026, 3, 2, 9, 0, 0, 0});

const std::vector<TTaskLines> kDueSoon = {
    {u"n1", u"Позвонить", u"клиенту", u"02.03.2026 09:00:02", u"02.03.2026 10:00:00"},
    {u"n2", u"Написать", u"письмо", u"02.03.2026 09:00:04", u"02.03.2026 12:00:00"},
    {u"n3", u"Идёт", u"уже", u"01.03.2026 09:00:00", u"03.03.2026 09:00:00"},
};

} // namespace

class MainWindowRemindersQTest : public QObject {
    Q_OBJECT

    // One bus for the whole program: the window reaches it as the session bus.
    std::unique_ptr<TempDir> FHome;
    std::unique_ptr<TPrivateBus> FBus;
    std::unique_ptr<TTestWorkspace> FDir;
    TDateTime FMoment = kStart;

private slots:
    void initTestCase()
    {
        SetAnsiCodePage("WINDOWS-1251");
        FHome = std::make_unique<TempDir>();
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((*FHome / "config").string()));
        FBus = std::make_unique<TPrivateBus>(FHome->path(), std::vector<TActivation>{});
        SetClock([this] { return FMoment; });
    }
    void cleanupTestCase()
    {
        SetClock({});
        FBus.reset();
        FHome.reset();
    }
    void init()
    {
        FMoment = kStart;
        FDir = std::make_unique<TTestWorkspace>();
        std::filesystem::create_directory("DataBase");
    }
    void cleanup() { FDir.reset(); }

    void aDueTaskIsAnnouncedOnceAndItsNoticeActsOnIt()
    {
        TFakeNotificationServer server(FBus->Address());
        WriteBytes(kTaskFile, FileText(kDueSoon));
        const auto window = ShowMainWindow(FDir->path());
        QVERIFY(window);
        ClickRow(*window, 2);

        FMoment = kStart + 2 * kSecond;
        QTRY_COMPARE(server.Notices().size(), std::size_t(1));
        const TFakeNotificationServer::TNotify notice = server.Notices()[0];
        QCOMPARE(notice.Summary, QStringLiteral("Позвонить"));
        QCOMPARE(notice.Body, QStringLiteral("клиенту\n02.03.2026 09:00:02 – 02.03.2026 10:00:00"));
        QCOMPARE(notice.Icon, QStringLiteral("test.zm.ZM_Tasks"));
        QCOMPARE(notice.Hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("test.zm.ZM_Tasks"));
        for (const QString& action : {QStringLiteral("Отложить на 1 час"), QStringLiteral("Отложить на 1 день")})
            QVERIFY2(notice.Actions.contains(action), qPrintable(notice.Actions.join(u',')));

        server.InvokeAction(notice.Id, QStringLiteral("postpone-hour"));
        std::vector<TTaskLines> postponed = kDueSoon;
        postponed[0].End = u"02.03.2026 11:00:00";
        QTRY_COMPARE(ReadBytes(kTaskFile), FileText(postponed));
        QCOMPARE(server.Notices().size(), std::size_t(1)); // the start did not move
        QCOMPARE(SelectedRow(*window), 2);                 // the user's selection stays
        QVERIFY(window->miTaskUndo->isEnabled());
        window->miTaskUndo->trigger();
        QTRY_COMPARE(ReadBytes(kTaskFile), FileText(kDueSoon));

        // The next task's notice, clicked: its line is selected in the window.
        FMoment = kStart + 4 * kSecond;
        QTRY_COMPARE(server.Notices().size(), std::size_t(2));
        QCOMPARE(server.Notices()[1].Summary, QStringLiteral("Написать"));
        server.InvokeAction(server.Notices()[1].Id, QStringLiteral("default"));
        QTRY_COMPARE(SelectedRow(*window), 1);
        QTRY_VERIFY(window->isActiveWindow());
        QCOMPARE(ReadBytes(kTaskFile), FileText(kDueSoon)); // a click changes nothing
    }

    // The dialog keeps what it shows: off stops the timer, the start at
    // login writes the autostart entry, and on again removes it.
    void theSettingsDialogSwitchesRemindersAndTheStartAtLogin()
    {
        TFakeNotificationServer server(FBus->Address());
        WriteBytes(kTaskFile, FileText(kDueSoon));
        const auto window = ShowMainWindow(FDir->path());
        QVERIFY(window);
        QVERIFY(window->Reminders()->Scheduler().TimerInterval());
        const std::filesystem::path entry = AutostartEntryPath();

        TAnswered answered = AnswerDialog<TRemindersDialog>([](TRemindersDialog& ADialog) {
            QVERIFY(ADialog.cbEnabled->isChecked());
            ADialog.cbEnabled->setChecked(false);
            ADialog.seMinutesBefore->setValue(5);
            ADialog.cbStartAtLogin->setChecked(true);
            ADialog.accept();
        });
        window->miTaskReminders->trigger();
        QVERIFY(*answered);
        QVERIFY(!window->Reminders()->Scheduler().TimerInterval());
        QVERIFY(std::filesystem::exists(entry));
        QCOMPARE(ReadReminderSettings(QSettings(QStringLiteral("ZM"), QStringLiteral("ZM_Tasks"))),
                 (TReminderSettings{false, 5, true}));

        answered = AnswerDialog<TRemindersDialog>([](TRemindersDialog& ADialog) {
            QCOMPARE(ADialog.seMinutesBefore->value(), 5);
            QVERIFY(!ADialog.seMinutesBefore->isEnabled());
            ADialog.cbEnabled->setChecked(true);
            ADialog.seMinutesBefore->setValue(0);
            ADialog.cbStartAtLogin->setChecked(false);
            ADialog.accept();
        });
        window->miTaskReminders->trigger();
        QVERIFY(*answered);
        QVERIFY(window->Reminders()->Scheduler().TimerInterval());
        QVERIFY(!std::filesystem::exists(entry));

        answered = AnswerDialog<TRemindersDialog>([](TRemindersDialog& ADialog) {
            ADialog.cbEnabled->setChecked(false);
            ADialog.reject();
        });
        window->miTaskReminders->trigger();
        QVERIFY(*answered);
        QVERIFY(window->Reminders()->Scheduler().TimerInterval()); // Отмена keeps them as they were
        FMoment = kStart + 2 * kSecond;
        QTRY_COMPARE(server.Notices().size(), std::size_t(1));
    }
};

QTEST_MAIN(MainWindowRemindersQTest)
#include "unMainRemindersQTest.moc"

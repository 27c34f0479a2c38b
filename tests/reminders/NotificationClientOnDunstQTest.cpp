// The notification client against a real notification server, Debian's
// dunst, on a private bus and an X server of the test's own: it takes the
// notice as sent, clicking it shows the task, and taking it back closes it.
#include "reminders/NotificationClient.h"

#include "Command.h"
#include "PrivateBus.h"
#include "ReminderTestSupport.h"
#include "TempDir.h"
#include "Xvfb.h"

#include <QtTest>

#include <memory>

class NotificationClientOnDunstQTest : public QObject {
    Q_OBJECT
private slots:
    void aRealServerShowsTheNoticeAndAnswersForItsTask()
    {
        for (const char* tool : {"Xvfb", "dunst", "dunstctl"})
            if (!IsOnPath(tool)) QSKIP(qPrintable(QStringLiteral("%1 is not installed: no real notification server "
                                                                 "(./test installs it)").arg(tool)));
        TempDir dir;
        TPrivateBus bus(dir.path(), std::vector<TActivation>{});
        TXvfb display;
        TCommandOptions options;
        options.Env = {{"DISPLAY", display.Display()},
                       {"HOME", dir.str()},
                       {"XDG_CONFIG_HOME", (dir / "config").string()},
                       {"WAYLAND_DISPLAY", std::nullopt}};
        const auto displayed = [&] {
            return QString::fromStdString(RunCommand({"dunstctl", "count", "displayed"}, options).Output).trimmed();
        };
        TBackgroundCommand dunst({"dunst"}, options);
        QTRY_VERIFY_WITH_TIMEOUT(bus.PidOf(QString::fromLatin1(kNotificationsService)) != 0, 20000);

        const QString connection = QStringLiteral("zm-reminders-dunst");
        TRecordingActions actions;
        {
            TNotificationClient client(QDBusConnection::connectToBus(QString::fromStdString(bus.Address()), connection),
                                       actions);
            client.Show({7, QStringLiteral("Позвонить"), QStringLiteral("клиенту <ООО «Рога & копыта»>"), true});
            QTRY_COMPARE(displayed(), QStringLiteral("1"));

            RunCommand({"dunstctl", "action", "0"}, options); // a click on it
            QTRY_COMPARE(actions.ShownTasks, std::vector<TReminderKey>{7});

            client.Withdraw(7);
            QTRY_COMPARE(displayed(), QStringLiteral("0"));
        }
        QDBusConnection::disconnectFromBus(connection);
    }
};

QTEST_GUILESS_MAIN(NotificationClientOnDunstQTest)
#include "NotificationClientOnDunstQTest.moc"

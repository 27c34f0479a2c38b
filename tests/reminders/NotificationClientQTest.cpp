// The notification client against a notification service of the tests' own
// on a private bus: what a notice carries on the wire (markup escaped only for
// a server that reads it), the user's answers reaching their task and nobody
// else's signals reaching any, a task's notice replaced and taken back, and a
// missing or hung service costing nothing.
#include "reminders/NotificationClient.h"

#include "FakeNotificationServer.h"
#include "NoSessionBus.h"
#include "PrivateBus.h"
#include "ReminderTestSupport.h"
#include "TempDir.h"

#include <QtTest>

#include <memory>

namespace {

// A bus of the test's own, and the client's connection to it.
struct TBusRig {
    TempDir Dir;
    TPrivateBus Bus{Dir.path(), std::vector<TActivation>{}};
    QDBusConnection ClientBus = QDBusConnection::connectToBus(QString::fromStdString(Bus.Address()),
                                                              QStringLiteral("zm-reminders-client"));
    TRecordingActions Actions;

    ~TBusRig() { QDBusConnection::disconnectFromBus(QStringLiteral("zm-reminders-client")); }
};

TNotice OwnNotice(TReminderKey AKey, const QString& ABody = QStringLiteral("body"))
{
    return {AKey, QStringLiteral("title %1").arg(AKey), ABody, true};
}

// Every message the stranger sent has reached the bus before the next one of
// anybody's.
void RoundTrip(const QDBusConnection& AConnection)
{
    AConnection.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                    QStringLiteral("/org/freedesktop/DBus"),
                                                    QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
}

} // namespace

class NotificationClientQTest : public QObject {
    Q_OBJECT
private slots:
    void aNoticeCarriesItsTextsIconHintAndActions_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("body");
        QTest::newRow("a server that reads markup") << QStringList{"actions", "body", "body-markup"}
                                                    << QStringLiteral("a &lt;b&gt; &amp; c\nd");
        QTest::newRow("one that does not") << QStringList{"actions", "body"} << QStringLiteral("a <b> & c\nd");
    }
    void aNoticeCarriesItsTextsIconHintAndActions()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(QString, body);
        TBusRig rig;
        TFakeNotificationServer server(rig.Bus.Address(), capabilities);
        TNotificationClient client(rig.ClientBus, rig.Actions);
        client.Show(OwnNotice(7, QStringLiteral("a <b> & c\nd")));
        QTRY_COMPARE(server.Notices().size(), std::size_t(1));
        const TFakeNotificationServer::TNotify& notice = server.Notices()[0];
        QCOMPARE(notice.AppName, QStringLiteral("Управление заданиями"));
        QCOMPARE(notice.ReplacesId, 0u);
        QCOMPARE(notice.Icon, QStringLiteral("test.zm.ZM_Tasks"));
        QCOMPARE(notice.Summary, QStringLiteral("title 7"));
        QCOMPARE(notice.Body, body);
        QCOMPARE(notice.Actions, (QStringList{"default", "Показать задание", "postpone-hour", "Отложить на 1 час",
                                              "postpone-day", "Отложить на 1 день"}));
        QCOMPARE(notice.Hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("test.zm.ZM_Tasks"));
        QCOMPARE(notice.Timeout, -1);

        // A summary only shows its first task.
        client.Show({7, QStringLiteral("s"), QStringLiteral("b"), false});
        QTRY_COMPARE(server.Notices().size(), std::size_t(2));
        QCOMPARE(server.Notices()[1].Actions, (QStringList{"default", "Показать задание"}));
    }

    void answersReachTheirTaskAndOnlyTheServersCount()
    {
        TBusRig rig;
        TFakeNotificationServer server(rig.Bus.Address());
        TNotificationClient client(rig.ClientBus, rig.Actions);
        client.Show(OwnNotice(7));
        client.Show(OwnNotice(8));
        client.Show({9, QStringLiteral("summary"), QStringLiteral("b"), false});
        QTRY_COMPARE(server.Notices().size(), std::size_t(3));
        const uint seven = server.Notices()[0].Id, eight = server.Notices()[1].Id, summary = server.Notices()[2].Id;

        // Another program on the bus sends the server's signals: ignored.
        const QDBusConnection stranger = rig.Bus.Connection();
        TFakeNotificationServer::Emit(stranger, QStringLiteral("ActionInvoked"), {eight, QStringLiteral("postpone-day")});
        RoundTrip(stranger);
        // Unknown notices and unknown actions change nothing.
        server.InvokeAction(seven + 100, QStringLiteral("postpone-hour"));
        server.InvokeAction(eight, QStringLiteral("launch-missiles"));
        server.InvokeAction(seven, QStringLiteral("postpone-hour"));
        QTRY_COMPARE(rig.Actions.Postponed.size(), std::size_t(1));
        QCOMPARE(rig.Actions.Postponed[0], std::pair(TReminderKey(7), TPostponeStep::Hour));

        // Seven's notice closed with the answer: a late answer does nothing.
        server.InvokeAction(seven, QStringLiteral("postpone-day"));
        client.Show(OwnNotice(8)); // eight's notice closed above: a new one
        QTRY_COMPARE(server.Notices().size(), std::size_t(4));
        server.InvokeAction(server.Notices()[3].Id, QStringLiteral("postpone-day"));
        server.InvokeAction(summary, QStringLiteral("default"));
        QTRY_COMPARE(rig.Actions.ShownTasks, std::vector<TReminderKey>{9});
        QCOMPARE(rig.Actions.Postponed,
                 (std::vector<std::pair<TReminderKey, TPostponeStep>>{{7, TPostponeStep::Hour}, {8, TPostponeStep::Day}}));
    }

    void aReplacementTakenBackOnItsWayIsClosedOnce()
    {
        TBusRig rig;
        TFakeNotificationServer server(rig.Bus.Address());
        TNotificationClient client(rig.ClientBus, rig.Actions);
        client.Show(OwnNotice(7));
        QTRY_COMPARE(server.Notices().size(), std::size_t(1));
        const uint id = server.Notices()[0].Id;

        server.Hold();
        client.Show(OwnNotice(7, QStringLiteral("moved")));
        client.Withdraw(7);
        server.Release();
        QTRY_COMPARE(server.Notices().size(), std::size_t(2));
        QCOMPARE(server.Notices()[1].ReplacesId, id);
        QTRY_COMPARE(server.Closed(), std::vector<uint>{id});
        client.Show(OwnNotice(8)); // a later call is answered after any second close would be
        QTRY_COMPARE(server.Notices().size(), std::size_t(3));
        QCOMPARE(server.Closed(), std::vector<uint>{id});
    }

    void aTasksNoticeIsReplacedAndTakenBack()
    {
        TBusRig rig;
        TFakeNotificationServer server(rig.Bus.Address());
        TNotificationClient client(rig.ClientBus, rig.Actions);
        client.Show(OwnNotice(7));
        QTRY_COMPARE(server.Notices().size(), std::size_t(1));
        const uint id = server.Notices()[0].Id;
        client.Show(OwnNotice(7, QStringLiteral("moved")));
        QTRY_COMPARE(server.Notices().size(), std::size_t(2));
        QCOMPARE(server.Notices()[1].ReplacesId, id);

        client.Withdraw(7);
        QTRY_COMPARE(server.Closed(), std::vector<uint>{id});
        server.InvokeAction(id, QStringLiteral("postpone-hour"));
        client.Withdraw(7); // nothing shown any more: nothing sent
        client.Show(OwnNotice(8));
        QTRY_COMPARE(server.Notices().size(), std::size_t(3));
        QCOMPARE(server.Notices()[2].ReplacesId, 0u);
        QCOMPARE(server.Closed().size(), std::size_t(1));
        QVERIFY(rig.Actions.Postponed.empty());

        // Taken back while on its way: closed as soon as its id comes.
        server.Hold();
        client.Show(OwnNotice(5));
        client.Withdraw(5);
        server.Release();
        QTRY_COMPARE(server.Closed().size(), std::size_t(2));
        QCOMPARE(server.Closed()[1], server.Notices()[3].Id);

        // Taken back while waiting for the server's first answer: never sent.
        server.Hold();
        TNotificationClient later(rig.ClientBus, rig.Actions);
        later.Show(OwnNotice(6));
        later.Withdraw(6);
        later.Show(OwnNotice(7));
        server.Release();
        QTRY_COMPARE(server.Notices().size(), std::size_t(5));
        QCOMPARE(server.Notices()[4].Summary, QStringLiteral("title 7"));
    }

    void withoutABusNoticesAreDropped()
    {
        const QString name = QStringLiteral("zm-reminders-nowhere");
        TRecordingActions actions;
        {
            const QDBusConnection nowhere = QDBusConnection::connectToBus(QString::fromLatin1(kNoSessionBusAddress), name);
            QVERIFY(!nowhere.isConnected());
            TNotificationClient client(nowhere, actions);
            client.Show(OwnNotice(7));
            client.Withdraw(7);
        }
        QDBusConnection::disconnectFromBus(name);
    }

    void aMissingServiceCostsNothingAndOneThatComesIsUsed()
    {
        TBusRig rig;
        TFakeNotificationServer server(rig.Bus.Address(), {QStringLiteral("body")}, false);
        TNotificationClient client(rig.ClientBus, rig.Actions);
        client.Show(OwnNotice(1)); // nobody serves the name: dropped
        RoundTrip(rig.ClientBus);    // the bus has said so

        server.Register();
        client.Show(OwnNotice(2));
        QTRY_VERIFY(!server.Notices().empty() && server.Notices().back().Summary == QStringLiteral("title 2"));
        server.InvokeAction(server.Notices().back().Id, QStringLiteral("postpone-day"));
        QTRY_COMPARE(rig.Actions.Postponed,
                     (std::vector<std::pair<TReminderKey, TPostponeStep>>{{2, TPostponeStep::Day}}));
    }

    void aHungServiceHoldsNothingUp()
    {
        TBusRig rig;
        TFakeNotificationServer server(rig.Bus.Address());
        server.Hold();
        {
            // Held answers come late but come: nothing waited for them.
            TNotificationClient client(rig.ClientBus, rig.Actions);
            client.Show(OwnNotice(1));
            client.Show(OwnNotice(2));
            QTRY_COMPARE(server.CallsTaken(), 1);
            server.Release();
            QTRY_COMPARE(server.Notices().size(), std::size_t(2));
        }

        // One that does not answer in time: one question per wait, the
        // notices bounded, those asked for dropped when the question times
        // out, those that came meanwhile asking again.
        server.Hold();
        TNotificationClient client(rig.ClientBus, rig.Actions, 1000);
        for (TReminderKey key = 10; key < 10 + 2 * kWaitingNotices; ++key) client.Show(OwnNotice(key));
        QTRY_COMPARE(server.CapabilityQuestions(), 2);
        QTRY_COMPARE(server.CapabilityQuestions(), 3);
        client.Show(OwnNotice(99));
        QTRY_COMPARE(server.CapabilityQuestions(), 4);
        server.Release();
        QTRY_COMPARE(server.Notices().size(), std::size_t(3));
        QCOMPARE(server.Notices()[2].Summary, QStringLiteral("title 99"));
        QTest::qWait(100);
        QCOMPARE(server.Notices().size(), std::size_t(3));
    }
};

QTEST_GUILESS_MAIN(NotificationClientQTest)
#include "NotificationClientQTest.moc"

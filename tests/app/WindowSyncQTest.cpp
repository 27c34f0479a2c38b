// The sync in the main window: a server named in the settings file is synced
// at start and the list shows its tasks, the status line says how the last
// sync went, the Task menu has the command with its key, and the settings
// dialog says in words what is wrong before it keeps anything; a sync handed
// over by a later start is answered once, after its run, with the tasks saved.
#include "app/AppSettings.h"
#include "app/SyncCommand.h"
#include "app/SyncSettingsDialog.h"
#include "app/WindowSync.h"

#include "DavServer.h"
#include "Files.h"
#include "MainWindowSupport.h"
#include "TempDir.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

// Runs the main window and the sync settings dialog against a Radicale server, with the settings,
// the task files and the server's data kept under a temporary directory made anew for each test.
// init points QSettings and the current directory there; ServerWithOneTask then fills a collection
// and stores its address, which has to happen before the window opens, because the start's own
// sync reads it. A sync ends after the call that began it, so results are awaited with a timeout
// through the status label, the Synced signal or the recorded answers. Where the server is not
// installed, the parts that need it are skipped.
class TestWindowSync : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        FDir = std::make_unique<TempDir>();
        // Qt applies a new path only to QSettings objects made afterwards, so this comes before
        // the first one; otherwise the test would work on the settings of the user who runs it.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(FDir->str()));
        QSettings(kSettingsOrganization, kSettingsApplication).clear();
        std::filesystem::current_path(FDir->path());
    }
    void cleanup()
    {
        TSyncSettingsDialog::SetDriver({});
        // The process leaves the directory before FDir removes it.
        std::filesystem::current_path("/");
        // The server was given a path inside FDir, so it goes first.
        FServer.reset();
        FDir.reset();
    }

    void syncsAtStartAndShowsTheServersTasks()
    {
        if (!DavServerInstalled(TDavServerKind::Radicale)) QSKIP("Radicale is not installed (scripts/setup.sh)");
        const std::string url = ServerWithOneTask("С сервера");
        QVERIFY(!url.empty());
        // Request takes a path on the server, not a whole address: the base is cut off the front
        // and the rest, with a.ics added, names the task.
        const std::string path = url.substr(FServer->BaseUrl().size());

        const auto window = ShowMainWindow(FDir->path());
        QVERIFY(window);
        QVERIFY(window->Sync());
        QLabel* status = window->Sync()->StatusLabel();
        QTRY_VERIFY_WITH_TIMEOUT(status->text().startsWith(QStringLiteral("Синхронизировано в")), 30000);
        QCOMPARE(Titles(*window), QStringList{QStringLiteral("С сервера")});
        QCOMPARE(window->Sync()->SyncAction()->shortcut(), QKeySequence(Qt::Key_F5));
        QCOMPARE(window->Sync()->SyncAction()->objectName(), QStringLiteral("miTaskSync"));

        // An edit here goes out by the menu's command.
        window->Sync()->Controller().SetDelays(std::chrono::hours(1), std::chrono::hours(1));
        // Row 0 is the task that came from the server, the single one in the list as checked
        // above, so this edit has to end up in the same a.ics.
        QVERIFY(window->Program()->TaskModel()->Edit(0, {u"", u"Отсюда", u"", 0, 0}, TChangeSource::User));
        // The spy is connected before the command is triggered, since it records nothing emitted
        // earlier.
        QSignalSpy synced(&window->Sync()->Controller(), &TSyncController::Synced);
        window->Sync()->SyncAction()->trigger();
        QVERIFY(synced.wait(30000));
        QCOMPARE(synced.first().first().value<TSyncReport>().Sent, 1);
        // Asks the server directly, so a report of one task sent is not enough: the new title must
        // be in the resource itself.
        QVERIFY(FServer->Request(HttpRequest("GET", path + "a.ics")).Body.find("SUMMARY:Отсюда") != std::string::npos);
    }

    void answersAHandedSyncOnceItsRunEnded()
    {
        struct TAnswer {
            int Code;
            QString Line;
        };
        // Declared before the windows and so destroyed after them, because the callback handed to
        // them writes here by reference.
        QList<TAnswer> answers;
        const auto record = [&answers](int ACode, const QString& ALine) { answers.append({ACode, ALine}); };
        {
            // Sync is off: said at once.
            const auto window = ShowMainWindow(FDir->path());
            QVERIFY(window);
            window->RunHandedSync(record);
            // Read straight after the call with no waiting, so with no server set up the answer
            // has to come from within RunHandedSync.
            QCOMPARE(answers.size(), 1);
            QCOMPARE(answers[0].Code, SyncExit::NotSetUp);
            answers.clear();
        }
        // The skip stands after the first part, which needs no server and runs in either case.
        if (!DavServerInstalled(TDavServerKind::Radicale)) QSKIP("Radicale is not installed (scripts/setup.sh)");
        QVERIFY(!ServerWithOneTask("Handed").empty());
        const auto window = ShowMainWindow(FDir->path());
        QVERIFY(window);
        // Two asked at once join one run (most likely the start's own).
        window->RunHandedSync(record);
        window->RunHandedSync(record);
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 2, 30000);
        for (const TAnswer& answer : answers) {
            QCOMPARE(answer.Code, SyncExit::Done);
            // One task is received when the joined run is the one that fetched it, none when an
            // earlier run already had; both are right.
            QVERIFY2(QRegularExpression(QStringLiteral("^отправлено 0, получено [01], конфликтов 0$")).match(answer.Line).hasMatch(),
                     qPrintable(answer.Line));
        }
        QCOMPARE(answers[0].Line, answers[1].Line);
        // Read without a wait: by the time the answer comes, the file must already be written.
        QVERIFY(ReadBytes(FDir->path() / "DataBase" / "tasks.txt").find("Handed") != std::string::npos);
        // Keeps the event loop running a little longer, so that a late third answer would still be
        // counted.
        QTest::qWait(200);
        QCOMPARE(answers.size(), 2); // and only once
    }

    void theSettingsDialogSaysWhatIsWrongAndKeepsTheSettings()
    {
        if (!DavServerInstalled(TDavServerKind::Radicale)) QSKIP("Radicale is not installed (scripts/setup.sh)");
        FServer = std::make_unique<TDavServer>(TDavServerKind::Radicale, FDir->path());
        const QString url = QString::fromStdString(FServer->MakeCollection("tasks"));
        TSecretStore secrets;
        TSyncSettingsDialog dialog(secrets);
        QSignalSpy said(&dialog, &TSyncSettingsDialog::Checked);

        // An address of the wrong scheme is refused inside Keep: a message is shown, the dialog is
        // not accepted and the stored address stays empty.
        dialog.edAddress->setText(QStringLiteral("ftp://127.0.0.1/tasks/"));
        dialog.Keep();
        QVERIFY(dialog.result() != QDialog::Accepted);
        QVERIFY(!dialog.lbCheck->text().isEmpty());
        QVERIFY(ReadSyncSettings(QSettings(kSettingsOrganization, kSettingsApplication)).Url.isEmpty());

        dialog.edAddress->setText(url + QStringLiteral("nothing-here/"));
        dialog.CheckConnection();
        // The text shown during a check is not a result, so the wait is for it to give way; the
        // failure text is then held against the success text below.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.lbCheck->text() != QStringLiteral("Проверка…"), 30000);
        const QString missing = dialog.lbCheck->text();
        dialog.edAddress->setText(url);
        dialog.CheckConnection();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.lbCheck->text().contains(QStringLiteral("найден")), 30000);
        QVERIFY2(missing != dialog.lbCheck->text(), qPrintable(missing));

        dialog.seInterval->setValue(5);
        dialog.Keep();
        // The result is read right after Keep, without a wait; this address has just been checked
        // and no password was entered.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const TSyncSettings kept = ReadSyncSettings(QSettings(kSettingsOrganization, kSettingsApplication));
        QCOMPARE(kept.Url, url);
        QCOMPARE(kept.IntervalMinutes, 5);
    }

private:
    // A Radicale whose task collection holds one task (UID a), set up as the
    // sync's server; the collection's address, empty when the task was refused.
    std::string ServerWithOneTask(const std::string& ASummary)
    {
        FServer = std::make_unique<TDavServer>(TDavServerKind::Radicale, FDir->path());
        const std::string url = FServer->MakeCollection("tasks");
        const int status = FServer->Request(HttpRequest("PUT", url.substr(FServer->BaseUrl().size()) + "a.ics",
                                                        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//EN\r\nBEGIN:VTODO\r\n"
                                                        "UID:a\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:" + ASummary +
                                                            "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n",
                                                        {{"Content-Type", "text/calendar"}}))
                               .Status;
        // The QSettings object lives until the end of this statement, and its destructor writes
        // the values out before a window reads them.
        WriteSyncSettings(*std::make_unique<QSettings>(kSettingsOrganization, kSettingsApplication),
                          {QString::fromStdString(url), {}, 15});
        // 201 is the HTTP answer for a resource newly created; with another status the callers get
        // an empty address and fail at once.
        return status == 201 ? url : std::string();
    }
    // Members are destroyed in reverse order, so the server also goes before its directory when
    // cleanup has not run.
    std::unique_ptr<TempDir> FDir;
    std::unique_ptr<TDavServer> FServer;
};

QTEST_MAIN(TestWindowSync)
#include "WindowSyncQTest.moc"

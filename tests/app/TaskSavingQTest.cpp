// When the tasks reach their file, driven through the real main window: every
// confirmed change soon and without an exit, every change through the task
// list's door at exit, one write at a time while changes keep coming, a save
// that fails (the tasks go to the emergency copy and the user is told), a
// file changed on disk, what a load has to say, and the exit's save with its
// choices.
#include "app/MessageBox.h"
#include "app/TaskSaving.h"
#include "app/TaskStoreMessages.h"
#include "app/fmTask.h"
#include "app/unMain.h"
#include "platform/AnsiText.h"
#include "platform/DateTime.h"
#include "platform/RegionalSettings.h"

#include "MainWindowSupport.h"
#include "ScopedEnv.h"
#include "SmallDisk.h"
#include "TaskEditorAnswer.h"
#include "Files.h"
#include "TestWorkspace.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Generous bounds for waits; nothing here measures speed.
constexpr int kPatienceMs = 20000;
const char* const kTaskFile = "DataBase/tasks.txt";

const std::string kThreeTasks = "3\r\n"
                                "\r\nn1\r\nt1\r\nc1\r\n14.12.2026 07:21:11\r\n14.12.2026 08:21:11\r\n"
                                "\r\nn2\r\nt2\r\nc2\r\n15.12.2026 09:30:00\r\n16.12.2026\r\n"
                                "\r\nn3\r\nt3\r\nc3\r\n17.12.2026 10:00:00\r\n17.12.2026 11:00:00\r\n";

// Adds a task through the editor, as the user does.
bool AddThroughEditor(TfmMain& AWindow, const QString& ATitle)
{
    const TAnswered answered = AnswerTaskEditor([ATitle](TFormTask& AForm) {
        AForm.EditTitle->setText(ATitle);
        QTest::mouseClick(AForm.btOk, Qt::LeftButton);
    });
    QTest::mouseClick(AWindow.sbNew, Qt::LeftButton);
    return *answered;
}

QString Full(const std::string& APath)
{
    return QString::fromStdString(FullPath(APath));
}

TTaskFields NewFields(const std::u16string& ATitle)
{
    const TDateTime start = EncodeDateTime({2026, 12, 20, 9, 0, 0, 0});
    return {u"n", ATitle, u"c", start, start + 1};
}

// Each operation of the door, on the three tasks.
const std::map<QString, std::function<void(TTaskListModel&)>>& Operations()
{
    static const std::map<QString, std::function<void(TTaskListModel&)>> operations = {
        {"add", [](TTaskListModel& ATasks) { ATasks.Add(NewFields(u"Новая"), TChangeSource::User); }},
        {"insert", [](TTaskListModel& ATasks) { ATasks.Insert(1, NewFields(u"Вставлена"), TChangeSource::Import); }},
        {"edit", [](TTaskListModel& ATasks) { ATasks.Edit(1, NewFields(u"Изменена"), TChangeSource::Sync); }},
        {"delete", [](TTaskListModel& ATasks) { ATasks.Delete(1, TChangeSource::User); }},
        {"postpone", [](TTaskListModel& ATasks) { ATasks.Postpone(1, OneHour, TChangeSource::Reminder); }},
        {"batch",
         [](TTaskListModel& ATasks) {
             ATasks.Apply(TTaskBatch().Add(NewFields(u"Из файла")).Delete(ATasks.KeyAt(0)), TChangeSource::Import);
         }},
        {"undo", [](TTaskListModel& ATasks) { ATasks.Undo(TChangeSource::User); }},
        {"redo", [](TTaskListModel& ATasks) { ATasks.Redo(TChangeSource::User); }},
    };
    return operations;
}

} // namespace

class TaskSavingQTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TTestWorkspace> FDir;
    std::unique_ptr<TScopedEnv> FState;

    std::unique_ptr<TfmMain> NewWindow() { return ShowMainWindow(FDir->path()); }

    // The emergency copies of this test, by name.
    std::vector<fs::path> EmergencyCopies() const
    {
        std::vector<fs::path> copies;
        const fs::path folder = FDir->path() / "state/ZM_Tasks";
        if (fs::is_directory(folder))
            for (const auto& entry : fs::directory_iterator(folder)) copies.push_back(entry.path());
        std::sort(copies.begin(), copies.end());
        return copies;
    }

    // The one emergency copy's bytes, or "" while there is none.
    std::string EmergencyCopyText() const
    {
        const std::vector<fs::path> copies = EmergencyCopies();
        return copies.size() == 1 ? ReadBytes(copies.front()) : std::string();
    }

private slots:
    void initTestCase() { SetAnsiCodePage("WINDOWS-1251"); }
    void init()
    {
        FDir = std::make_unique<TTestWorkspace>(EncodeDateTime({2026, 12, 14, 7, 21, 11, 0}));
        FState = std::make_unique<TScopedEnv>("XDG_STATE_HOME", (FDir->path() / "state").c_str());
        TMessageBox::RecordOnly(true);
    }
    void cleanup()
    {
        TMessageBox::RecordOnly(false);
        TMessageBox::SetNobodyToAsk(false);
        FState.reset();
        FDir.reset();
    }

    void confirmedChangeReachesTheFileWithoutExit_data()
    {
        QTest::addColumn<QString>("command");
        for (const char* command : {"sbNew", "sbEdit", "sbDelete", "sbHour", "sbDay"}) QTest::newRow(command) << command;
    }
    void confirmedChangeReachesTheFileWithoutExit()
    {
        QFETCH(QString, command);
        fs::create_directory("DataBase");
        WriteBytes(kTaskFile, kThreeTasks);
        const auto window = NewWindow();
        QVERIFY(window);
        ClickRow(*window, 1);
        TAnswered answered;
        if (command == u"sbNew" || command == u"sbEdit") {
            answered = AnswerTaskEditor([](TFormTask& AForm) {
                AForm.EditTitle->setText(QStringLiteral("Изменена"));
                QTest::mouseClick(AForm.btOk, Qt::LeftButton);
            });
        }
        QTest::mouseClick(window->Panel1->findChild<QToolButton*>(command), Qt::LeftButton);
        QVERIFY(!answered || *answered);
        const std::string expected = window->Program()->TasksText();
        QVERIFY(expected != kThreeTasks);

        QTRY_COMPARE_WITH_TIMEOUT(ReadBytes(kTaskFile), expected, kPatienceMs);
        QVERIFY(window->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!window->Saving()->Unsaved(), kPatienceMs); // once the writer's answer is in
        QCOMPARE(TMessageBox::Recorded(), QStringList());
    }

    // State only the identities' side file holds reaches the side file
    // without an exit, and the task file is left alone: not one byte, not
    // its time, and the tasks never count as unsaved.
    void identitiesOnlyChangeReachesTheSideFileAlone()
    {
        fs::create_directory("DataBase");
        WriteBytes(kTaskFile, kThreeTasks);
        const auto written = fs::last_write_time(kTaskFile) - std::chrono::hours(1);
        fs::last_write_time(kTaskFile, written);
        const auto window = NewWindow();
        QVERIFY(window);
        TZMProgramTasks& program = *window->Program();
        program.Identities()->SetProperty(program.TaskAt(1).Key(), "X-ZM-ANNOUNCED-START", "20261215T093000");
        QVERIFY(!window->Saving()->Unsaved());
        QVERIFY(window->Saving()->SideUnsaved());
        const std::string expected(program.IdentitiesText());
        QTRY_COMPARE_WITH_TIMEOUT(ReadBytes(TTaskIdentities::FilePath), expected, kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(!window->Saving()->SideUnsaved(), kPatienceMs);
        QCOMPARE(ReadBytes(kTaskFile), kThreeTasks);
        QVERIFY(fs::last_write_time(kTaskFile) == written);
    }

    // The task file's disk goes read-only and only side state changed: the
    // exit says the tasks are in their file, asks nothing and makes no
    // emergency copy; the side file's failure is only logged.
    void sideStateAloneNeverMakesTheExitFail()
    {
        TSmallDisk disk(FDir->path() / "DataBase");
        WriteBytes(kTaskFile, kThreeTasks);
        const auto window = NewWindow();
        QVERIFY(window);
        QVERIFY(disk.MakeReadOnly());
        TZMProgramTasks& program = *window->Program();
        program.Identities()->SetProperty(program.TaskAt(1).Key(), "X-ZM-ANNOUNCED-START", "20261215T093000");
        window->close();
        QVERIFY(!window->isVisible());
        QCOMPARE(window->TasksKept(), TTasksKept::InFile);
        QCOMPARE(TMessageBox::Recorded(), QStringList());
        QVERIFY(EmergencyCopies().empty());
        QCOMPARE(ReadBytes(kTaskFile), kThreeTasks);
    }

    // A side file the list's save could not write is written again by the
    // exit's save, though nothing changed since.
    void sideFileNotWrittenIsWrittenAgainAtExit()
    {
        fs::create_directories(TTaskIdentities::FilePath); // a folder in its place
        WriteBytes(kTaskFile, kThreeTasks);
        const auto window = NewWindow();
        QVERIFY(window);
        TZMProgramTasks& program = *window->Program();
        Operations().at("add")(*program.TaskModel());
        QTRY_VERIFY_WITH_TIMEOUT(!window->Saving()->Unsaved(), kPatienceMs);
        QCOMPARE(ReadBytes(kTaskFile), program.TasksText());
        QVERIFY(window->Saving()->SideUnsaved());

        fs::remove(TTaskIdentities::FilePath);
        QCOMPARE(window->Saving()->SaveForExit(false), TTasksKept::InFile);
        QCOMPARE(ReadBytes(TTaskIdentities::FilePath), std::string(program.IdentitiesText()));
        QVERIFY(!window->Saving()->SideUnsaved());
        QCOMPARE(TMessageBox::Recorded(), QStringList());
    }

    // The door records every change itself: a change through any of its
    // operations, with no window command around it, is in the file once the
    // window closes, however soon after the change.
    void everyOperationReachesTheFileAtClose_data()
    {
        QTest::addColumn<QStringList>("steps"); // the steps before the last are saved before it
        for (const char* operation : {"add", "insert", "edit", "delete", "postpone", "batch"})
            QTest::newRow(operation) << QStringList{operation};
        QTest::newRow("undo") << QStringList{"delete", "undo"};
        QTest::newRow("redo") << QStringList{"delete", "undo", "redo"};
    }
    void everyOperationReachesTheFileAtClose()
    {
        QFETCH(QStringList, steps);
        fs::create_directory("DataBase");
        WriteBytes(kTaskFile, kThreeTasks);
        const auto window = NewWindow();
        QVERIFY(window);
        TTaskListModel& tasks = *window->Program()->TaskModel();
        for (const QString& step : steps) {
            if (step != steps.first()) QTRY_VERIFY_WITH_TIMEOUT(!window->Saving()->Unsaved(), kPatienceMs);
            Operations().at(step)(tasks);
        }
        const std::string expected = window->Program()->TasksText();
        QVERIFY(ReadBytes(kTaskFile) != expected);
        window->close();
        QVERIFY(!window->isVisible());
        QCOMPARE(window->TasksKept(), TTasksKept::InFile);
        QCOMPARE(ReadBytes(kTaskFile), expected);
    }

    // One write at a time: while a slow write runs, changes through every
    // operation come in bursts, and the saves they ask for are merged into
    // one write after it; the text under the writer never changes; after the
    // exit the file holds every change.
    void burstDuringASlowWriteIsMergedAndKept()
    {
        fs::create_directory("DataBase");
        WriteBytes(kTaskFile, kThreeTasks);
        const auto window = NewWindow();
        QVERIFY(window);
        struct TWrites {
            std::mutex Lock;
            std::condition_variable Released;
            bool Held = true;   // the first write waits until the test lets it go
            int Started = 0;
            bool TextChangedUnderTheWriter = false;
        };
        const auto writes = std::make_shared<TWrites>();
        window->Saving()->SetBeforeWrite([writes](std::string_view AText) {
            const std::string atStart(AText);
            std::unique_lock lock(writes->Lock);
            ++writes->Started;
            writes->Released.wait(lock, [&] { return !writes->Held; });
            if (AText != atStart) writes->TextChangedUnderTheWriter = true;
        });
        const auto release = [writes] {
            {
                const std::lock_guard lock(writes->Lock);
                writes->Held = false;
            }
            writes->Released.notify_all();
        };
        struct TReleaseAtEnd {
            std::function<void()> Release;
            ~TReleaseAtEnd() { Release(); }
        } releaseAtEnd{release}; // a failed check must not leave the writer waiting
        const auto started = [writes] {
            const std::lock_guard lock(writes->Lock);
            return writes->Started;
        };

        TTaskListModel& tasks = *window->Program()->TaskModel();
        Operations().at("postpone")(tasks);
        QTRY_COMPARE_WITH_TIMEOUT(started(), 1, kPatienceMs); // the slow write is under way
        const QStringList bursts[] = {{"add", "insert", "edit"}, {"delete", "postpone", "batch"}, {"undo", "redo"}};
        for (const QStringList& burst : bursts) {
            for (const QString& operation : burst) Operations().at(operation)(tasks);
            if (&burst != &bursts[2]) QTest::qWait(TTaskSaving::kDelayMs + 200); // a save is asked for meanwhile
        }
        QCOMPARE(started(), 1);
        const std::string expected = window->Program()->TasksText();
        release();
        window->close();

        QCOMPARE(window->TasksKept(), TTasksKept::InFile);
        QCOMPARE(ReadBytes(kTaskFile), expected);
        const std::lock_guard lock(writes->Lock);
        QVERIFY(!writes->TextChangedUnderTheWriter);
        // The slow one, the two asked for while it ran as one, and the exit's.
        QCOMPARE(writes->Started, 3);
    }

    void failedSaveKeepsTheTasksAndTellsTheUser_data()
    {
        QTest::addColumn<QString>("problem");
        QTest::newRow("full disk") << "full disk";
        QTest::newRow("read-only disk") << "read-only disk";
        QTest::newRow("folder that is a file") << "folder that is a file";
    }
    void failedSaveKeepsTheTasksAndTellsTheUser()
    {
        QFETCH(QString, problem);
        std::unique_ptr<TSmallDisk> disk;
        std::string before;
        int reason = ENOTDIR;
        if (problem == u"folder that is a file") {
            WriteBytes("DataBase", "a file where the folder should be");
        } else {
            disk = std::make_unique<TSmallDisk>(FDir->path() / "DataBase");
            WriteBytes(kTaskFile, before = kThreeTasks);
        }
        const auto window = NewWindow();
        QVERIFY(window);
        if (problem == u"full disk") {
            disk->Fill();
            reason = ENOSPC;
        } else if (problem == u"read-only disk") {
            QVERIFY(disk->MakeReadOnly());
            reason = EROFS;
        }

        TMessageBox::SetNextAnswers({QMessageBox::Retry, QMessageBox::Cancel});
        QVERIFY(AddThroughEditor(*window, QStringLiteral("Новая")));
        QTRY_COMPARE_WITH_TIMEOUT(TMessageBox::Recorded().size(), 2, kPatienceMs); // the box, and again after Retry
        const std::vector<fs::path> copies = EmergencyCopies();
        QCOMPARE(copies.size(), std::size_t{1});
        QCOMPARE(ReadBytes(copies.front()), window->Program()->TasksText());
        const QString told = TMessageBox::Recorded().first();
        QVERIFY2(told.contains(Full(kTaskFile)), qPrintable(told));
        QVERIFY2(told.contains(QString::fromStdString(ErrnoText(reason))), qPrintable(told));
        QVERIFY2(told.contains(Full(copies.front().string())), qPrintable(told));
        QCOMPARE(ReadBytes(kTaskFile), before);

        // Later changes follow into the same copy without asking again.
        QVERIFY(AddThroughEditor(*window, QStringLiteral("Ещё одна")));
        QTRY_COMPARE_WITH_TIMEOUT(EmergencyCopyText(), window->Program()->TasksText(), kPatienceMs);
        QCOMPARE(TMessageBox::Recorded().size(), 2);

        TMessageBox::SetNextAnswers({QMessageBox::Ignore});
        window->close();
        QVERIFY(!window->isVisible());
        QCOMPARE(window->TasksKept(), TTasksKept::InEmergencyCopy);
        QCOMPARE(ExitCodeOf(window->TasksKept()), 2);
        QCOMPARE(TMessageBox::Recorded().size(), 3);
        QCOMPARE(EmergencyCopyText(), window->Program()->TasksText());
        QCOMPARE(ReadBytes(kTaskFile), before);
    }

    // At exit the user may go back to the window, set things right and close
    // again; the tasks then reach their file.
    void exitCanGoBackUntilTheFileIsWritable()
    {
        WriteBytes("DataBase", "a file where the folder should be");
        const auto window = NewWindow();
        QVERIFY(window);
        TMessageBox::SetNextAnswers({QMessageBox::Cancel});
        QVERIFY(AddThroughEditor(*window, QStringLiteral("Новая")));
        QTRY_COMPARE_WITH_TIMEOUT(TMessageBox::Recorded().size(), 1, kPatienceMs);

        TMessageBox::SetNextAnswers({QMessageBox::Cancel});
        window->close();
        QVERIFY(window->isVisible());
        QCOMPARE(TMessageBox::Recorded().size(), 2);

        fs::remove("DataBase");
        fs::create_directory("DataBase");
        window->close();
        QVERIFY(!window->isVisible());
        QCOMPARE(window->TasksKept(), TTasksKept::InFile);
        QCOMPARE(ReadBytes(kTaskFile), window->Program()->TasksText());
        QCOMPARE(TMessageBox::Recorded().size(), 2);
    }

    // Under a shutdown signal nobody is asked: the emergency copy is written,
    // the log says where, and the exit code says the file was not written.
    void shutdownWithNobodyToAskKeepsTheEmergencyCopy()
    {
        WriteBytes("DataBase", "a file where the folder should be");
        const auto window = NewWindow();
        QVERIFY(window);
        window->Program()->TaskModel()->Add({}, TChangeSource::User);
        TMessageBox::SetNobodyToAsk(true);
        window->close();
        QVERIFY(!window->isVisible());
        QCOMPARE(window->TasksKept(), TTasksKept::InEmergencyCopy);
        QCOMPARE(EmergencyCopyText(), window->Program()->TasksText());
    }

    void changeOnDiskIsKeptAndTold()
    {
        fs::create_directory("DataBase");
        WriteBytes(kTaskFile, kThreeTasks);
        const auto window = NewWindow();
        QVERIFY(window);
        const std::string other = "1\r\n\r\no\r\nfrom elsewhere\r\n\r\n14.12.2026\r\n14.12.2026\r\n";
        WriteBytes("DataBase/other", other);
        fs::rename("DataBase/other", kTaskFile);

        ClickRow(*window, 0);
        QTest::mouseClick(window->sbHour, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(TMessageBox::Recorded().size(), 1, kPatienceMs);
        const std::string copy = std::string(kTaskFile) + ".conflict-20261214-072111";
        QCOMPARE(ReadBytes(copy), other);
        QCOMPARE(ReadBytes(kTaskFile), window->Program()->TasksText());
        const QString told = TMessageBox::Recorded().first();
        QVERIFY2(told.contains(Full(copy)) && told.contains(Full(kTaskFile)), qPrintable(told));
    }

    // What a load has to say comes in one box; a repaired file is written in
    // order soon, without a change of the user's.
    void loadTellsOnceAndWritesTheRepairedFile()
    {
        fs::create_directory("DataBase");
        const std::string damaged =
            "x\r\n" + kThreeTasks.substr(3) + "\r\nnb\r\ntb\r\ncb\r\nnot a date\r\n14.12.2026\r\n";
        WriteBytes(kTaskFile, damaged);
        const auto window = NewWindow();
        QVERIFY(window);
        QCOMPARE(window->ListBox1->model()->rowCount(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(ReadBytes(kTaskFile).starts_with("4\r\n"), kPatienceMs);
        QCOMPARE(TMessageBox::Recorded().size(), 1);
        const QString told = TMessageBox::Recorded().first();
        const std::string copy = std::string(kTaskFile) + ".damaged-20261214-072111";
        QVERIFY2(told.contains(QStringLiteral("повреждён")) && told.contains(Full(copy)), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("записей: 1")), qPrintable(told));
        QCOMPARE(ReadBytes(copy), damaged);
    }

    // The start's box only tells: the repaired file is written while it is
    // still open, not once somebody has answered it.
    void repairedFileIsWrittenWhileTheLoadBoxIsOpen()
    {
        fs::create_directory("DataBase");
        WriteBytes(kTaskFile, "x\r\n" + kThreeTasks.substr(3));
        TMessageBox::RecordOnly(false);
        bool writtenWhileOpen = false;
        QElapsedTimer waited;
        waited.start();
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box) return;
            writtenWhileOpen = ReadBytes(kTaskFile).starts_with("3\r\n");
            if (writtenWhileOpen || waited.elapsed() > 5000) box->close();
        });
        watch.start(20);
        const auto window = NewWindow();
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(waited.elapsed() > 5000 || writtenWhileOpen, kPatienceMs);
        QVERIFY(writtenWhileOpen);
    }

    // A FIFO in the task file's place: the start does not wait on it, the user
    // is told the file is left alone, and what the session adds goes to the
    // emergency copy.
    void unreadableFileIsToldAndNeverTouched()
    {
        fs::create_directory("DataBase");
        QCOMPARE(::mkfifo(kTaskFile, 0600), 0);
        const auto window = NewWindow();
        QVERIFY(window);
        QTRY_COMPARE_WITH_TIMEOUT(TMessageBox::Recorded().size(), 1, kPatienceMs);
        const QString told = TMessageBox::Recorded().first();
        QVERIFY2(told.contains(QStringLiteral("не будет изменён")) && told.contains(Full(kTaskFile)), qPrintable(told));

        QVERIFY(AddThroughEditor(*window, QStringLiteral("Новая")));
        QTRY_COMPARE_WITH_TIMEOUT(TMessageBox::Recorded().size(), 2, kPatienceMs);
        QCOMPARE(EmergencyCopyText(), window->Program()->TasksText());
        TMessageBox::SetNextAnswers({QMessageBox::Ignore});
        window->close();
        QCOMPARE(window->TasksKept(), TTasksKept::InEmergencyCopy);
        QVERIFY(fs::is_fifo(kTaskFile));
    }
};

QTEST_MAIN(TaskSavingQTest)
#include "TaskSavingQTest.moc"

// One writable session per task file: a later start raises the running
// session's window and ends, a lock left by a killed program is taken over,
// two task folders run side by side, and a holder that does not answer is
// reported without opening anything.
#include "app/MessageBox.h"
#include "app/SingleSession.h"
#include "platform/AnsiText.h"
#include "program/Program.h"

#include "ProgramRun.h"
#include "Files.h"
#include "TestWorkspace.h"

#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <fcntl.h>
#include <filesystem>
#include <future>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef ZM_TASKS_EXE
#error "ZM_TASKS_EXE must name the ZM_Tasks program"
#endif

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const char* const kTaskFile = "DataBase/tasks.txt";
const char* const kLockFile = "DataBase/tasks.txt.lock";

// A session that asks for less than a second before it gives up.
constexpr auto kShortPatience = 300ms;

// Lines of the log that hold AText (ANSI).
int CountLines(const fs::path& ALog, const std::u16string& AText)
{
    const std::string log = ReadBytes(ALog);
    const std::string needle = WideToAnsi(AText);
    int count = 0;
    for (std::size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) ++count;
    return count;
}

const std::u16string kInitialised = u"Программа инициализирована";
const std::u16string kRaised = u"Повторный запуск: окно программы выведено вперёд";

// The messages a session hands its logger, as UTF-16 text.
struct TRecordingLogger : TLoggerObject {
    QStringList Messages;
    TRecordingLogger()
    {
        OnLog = [this](TLogGroupMessage, TLogTypeMessage, std::string_view AStrMsg, const TParams&) {
            Messages << QString::fromStdU16String(AnsiToWide(AStrMsg));
            return true;
        };
    }
};

// A second start on the task file from another thread, as another process
// would ask; its answer comes once this thread's event loop has served it.
std::future<TSingleSession::TStart> StartElsewhere()
{
    return std::async(std::launch::async, [] { return TSingleSession(kTaskFile).Begin(); });
}

} // namespace

class SingleSessionQTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TTestWorkspace> FDir;

private slots:
    void init()
    {
        FDir = std::make_unique<TTestWorkspace>();
        TMessageBox::RecordOnly(true);
    }
    void cleanup()
    {
        TMessageBox::RecordOnly(false);
        FDir.reset();
    }

    // ---- the real program started more than once -----------------------------

    void laterStarts_data()
    {
        QTest::addColumn<QString>("secondFolder");
        QTest::addColumn<bool>("killFirst");
        QTest::addColumn<bool>("secondRuns");
        QTest::newRow("same folder: the first is raised") << "one" << false << false;
        QTest::newRow("same folder, first killed: its lock is taken over") << "one" << true << true;
        QTest::newRow("another folder: side by side") << "two" << false << true;
    }
    void laterStarts()
    {
        QFETCH(QString, secondFolder);
        QFETCH(bool, killFirst);
        QFETCH(bool, secondRuns);
        // A copy of its own, so the log beside it belongs to this test.
        const fs::path program = *FDir / "ZM_Tasks";
        fs::copy_file(ZM_TASKS_EXE, program);
        const fs::path log = *FDir / "Logs/ZM_Tasks.log";
        fs::create_directories(*FDir / "one");
        fs::create_directories(*FDir / secondFolder.toStdString());

        auto first = std::make_unique<TProgramRun>(program, *FDir / "one");
        QVERIFY(WaitUntil([&] { return CountLines(log, kInitialised) == 1; }));
        QVERIFY(first->WaitHandles(SIGTERM));
        if (killFirst) first->Kill(SIGKILL);

        TProgramRun second(program, *FDir / secondFolder.toStdString());
        if (!secondRuns) {
            const int status = second.WaitEnd();
            QVERIFY2(status != -1, "the second start did not end");
            QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            QCOMPARE(CountLines(log, kRaised), 1);
            QCOMPARE(CountLines(log, kInitialised), 1); // the second opened nothing
            QVERIFY(!first->Ended());
        } else {
            QVERIFY(WaitUntil([&] { return CountLines(log, kInitialised) == 2; }));
            QVERIFY(second.WaitHandles(SIGTERM));
            QCOMPARE(CountLines(log, kRaised), 0);
            // The second now keeps its folder: a third start raises it.
            TProgramRun third(program, *FDir / secondFolder.toStdString());
            const int status = third.WaitEnd();
            QVERIFY(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0);
            QCOMPARE(CountLines(log, kRaised), 1);
        }

        std::vector<TProgramRun*> running;
        if (!killFirst) running.push_back(first.get());
        if (secondRuns) running.push_back(&second);
        for (TProgramRun* run : running) {
            QCOMPARE(::kill(run->Pid(), SIGTERM), 0);
            const int status = run->WaitEnd();
            QVERIFY(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
    }

    // ---- in this process -------------------------------------------------------

    void raisesTheServedWindow_data()
    {
        QTest::addColumn<bool>("servedFirst");
        QTest::newRow("window served before the request") << true;
        QTest::newRow("request before the window is served") << false;
    }
    void raisesTheServedWindow()
    {
        QFETCH(bool, servedFirst);
        TSingleSession session(kTaskFile);
        QCOMPARE(session.Begin(), TSingleSession::TStart::First);
        QVERIFY(session.Locked());
        QWidget window;
        window.showMinimized();
        TRecordingLogger logger;
        if (servedFirst) session.ServeWindow(&window, &logger);

        std::future<TSingleSession::TStart> later = StartElsewhere();
        if (!servedFirst) {
            QTest::qWait(200); // the request waits for a window
            QVERIFY(later.wait_for(0s) == std::future_status::timeout);
            session.ServeWindow(&window, &logger);
        }
        QVERIFY(QTest::qWaitFor([&] { return later.wait_for(0s) == std::future_status::ready; }, 30000));
        QCOMPARE(later.get(), TSingleSession::TStart::Raised);
        QVERIFY(!window.isMinimized());
        QVERIFY(window.isVisible());
        QCOMPARE(logger.Messages, QStringList{QString::fromStdU16String(kRaised)});
        QVERIFY(TMessageBox::Recorded().isEmpty());
    }

    // A job of a later start (any bytes) waits for the window to be served,
    // is answered by the session's handler after it returned (as a sync
    // answers), and the answer goes back whole, once.
    void handsAJobToTheServedWindow()
    {
        TSingleSession session(kTaskFile);
        QCOMPARE(session.Begin(), TSingleSession::TStart::First);
        QWidget window;
        TRecordingLogger logger;
        QByteArray asked;
        session.ServeJobs([&](const QByteArray& AJob, const TSingleSession::TJobReply& AReply) {
            asked = AJob;
            QTimer::singleShot(300, [AReply] {
                AReply(QByteArray("ответ\n\0 done", 15));
                AReply("a second answer is dropped");
            });
        });
        const QByteArray job("import\n/a b/\xd1\x84\n.ics", 21);
        std::future<std::pair<TSingleSession::TStart, QByteArray>> later = std::async(std::launch::async, [&] {
            QByteArray answer;
            const TSingleSession::TStart start = TSingleSession(kTaskFile).BeginJob(job, answer);
            return std::pair(start, answer);
        });
        QTest::qWait(200); // no window yet: the job waits
        QVERIFY(later.wait_for(0s) == std::future_status::timeout);
        QVERIFY(asked.isEmpty());
        session.ServeWindow(&window, &logger);
        QVERIFY(QTest::qWaitFor([&] { return later.wait_for(0s) == std::future_status::ready; }, 30000));
        const auto [start, answer] = later.get();
        QCOMPARE(start, TSingleSession::TStart::Handed);
        QCOMPARE(answer, QByteArray("ответ\n\0 done", 15));
        QCOMPARE(asked, job);
        QVERIFY(!window.isVisible()); // a job raises nothing
    }

    // A holder that never answers: a session busy in this very thread, or a
    // bare lock with nobody listening. The later start tells the user, names
    // the file and the holder, and takes nothing; once the holder is gone the
    // lock is free again.
    void holderThatDoesNotAnswer_data()
    {
        QTest::addColumn<bool>("bareLock");
        QTest::newRow("session that does not answer") << false;
        QTest::newRow("lock without a session") << true;
    }
    void holderThatDoesNotAnswer()
    {
        QFETCH(bool, bareLock);
        auto holder = std::make_unique<TSingleSession>(kTaskFile);
        int bareFd = -1;
        if (bareLock) {
            fs::create_directories("DataBase");
            bareFd = ::open(kLockFile, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            QVERIFY(bareFd >= 0 && ::flock(bareFd, LOCK_EX) == 0);
        } else {
            QCOMPARE(holder->Begin(), TSingleSession::TStart::First);
        }

        TSingleSession later(kTaskFile, kShortPatience);
        QCOMPARE(later.Begin(), TSingleSession::TStart::Refused);
        QVERIFY(!later.Locked());
        const QStringList told = TMessageBox::Recorded();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].contains(QString::fromStdString((FDir->path() / kTaskFile).string())), qPrintable(told[0]));
        if (!bareLock) QVERIFY2(told[0].contains(QString::number(::getpid())), qPrintable(told[0]));
        QVERIFY(!fs::exists(kTaskFile));

        holder.reset();
        if (bareFd >= 0) ::close(bareFd);
        TSingleSession after(kTaskFile, kShortPatience);
        QCOMPARE(after.Begin(), TSingleSession::TStart::First);
        QVERIFY(after.Locked());
        QCOMPARE(ReadBytes(kLockFile), std::to_string(::getpid()) + "\n");
    }

    // Where no lock can be had the program still runs (the task file's own
    // store reports what it cannot write), says so in its log, never waits
    // and never writes through a link.
    void lockThatCannotBeHad_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("task folder is a file") << "folder file";
        QTest::newRow("lock file is a FIFO") << "fifo";
        QTest::newRow("lock file is a link") << "link";
    }
    void lockThatCannotBeHad()
    {
        QFETCH(QString, obstacle);
        if (obstacle == "folder file") {
            std::ofstream("DataBase") << "not a folder";
        } else {
            fs::create_directories("DataBase");
            if (obstacle == "fifo") QCOMPARE(::mkfifo(kLockFile, 0644), 0);
            else {
                std::ofstream("target") << "kept";
                fs::create_symlink(FDir->path() / "target", kLockFile);
            }
        }
        TSingleSession session(kTaskFile, kShortPatience);
        QCOMPARE(session.Begin(), TSingleSession::TStart::First);
        QVERIFY(!session.Locked());
        QWidget window;
        TRecordingLogger logger;
        session.ServeWindow(&window, &logger);
        QCOMPARE(logger.Messages.size(), 1);
        QVERIFY(logger.Messages[0].startsWith(QStringLiteral("Файл заданий не защищён от второго запуска")));
        if (obstacle == "link") QCOMPARE(ReadBytes("target"), std::string("kept"));
        QVERIFY(TMessageBox::Recorded().isEmpty());
    }
};

QTEST_MAIN(SingleSessionQTest)
#include "SingleSessionQTest.moc"

/*
 * Checks the program object from creation to release: its switches and paths, the order of its
 * template steps, its log set and its lock. Create runs Construct, which calls InitObjects; Init
 * then runs InitLog and InitConnection, and the release ends in DoneObjects. TRecordingProgram
 * notes each step in GSteps and puts a TRecordingLogs in place of the log set, so the tests can
 * see what reached it. Its flags make single steps throw, to show what state a failure leaves
 * behind.
 */
#include "program/Program.h"

#include "log/unLogGlobals.h"
#include "platform/AnsiText.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Stands in for the command line: the parameters without the program name, and the path of the
// program file.
TProgramStart Start(std::vector<std::string> AParams, std::string AExePath = "/work/ZM_Tasks")
{
    return {std::move(AParams), std::move(AExePath)};
}

// Overrides nothing, so the tests using it see the base class's own answers.
class TPlainProgram : public TProgram {
public:
    explicit TPlainProgram(TProgramStart AStart) : TProgram(std::move(AStart)) {}
};

// A log set that records what reaches it and whether it was closed.
class TRecordingLogs : public TLogDocuments {
public:
    // The object is counted by reference; the returned pointer holds the first reference.
    static ComPtr<TRecordingLogs> Create() { return ComPtr<TRecordingLogs>(new TRecordingLogs()); }

    // Keeps the text, group and type but not the parameters. The answer 0 is one that Log reports
    // as true.
    std::int32_t LogW(TLogGroupMessage AGroup, TLogTypeMessage AType, std::u16string_view AMsg,
                      const TParams& AParams) override
    {
        Messages.emplace_back(AMsg);
        Groups.push_back(AGroup);
        Types.push_back(AType);
        return 0;
    }
    // Closed is set before the throw, so a failing close still shows that it was reached. The
    // answer -1 does not keep DoneLog from returning true.
    std::int32_t Close() override
    {
        Closed = true;
        if (RaiseOnClose) throw std::runtime_error("close failed");
        return -1;
    }

    std::vector<std::u16string> Messages;
    std::vector<TLogGroupMessage> Groups;
    std::vector<TLogTypeMessage> Types;
    bool Closed = false;
    bool RaiseOnClose = false;
};

// Records the template steps in the order they run, across object lifetimes.
std::vector<std::string> GSteps;
// Noted from inside the step, because the test has no pointer to the object until Create returns.
TProgram* GCurrentInInitObjects = nullptr;

class TRecordingProgram : public TProgram {
public:
    explicit TRecordingProgram(TProgramStart AStart) : TProgram(std::move(AStart)) {}

    // Null until InitLog has run, and no longer valid once the log set is gone; a test that looks
    // at the logs afterwards takes a reference of its own first.
    TRecordingLogs* Recorder = nullptr; // owned through FLogs
    bool RaiseInDoLog = false;
    bool RaiseInDoneObjects = false;
    std::int32_t AnswerBeforeLock = 0;

    using TProgram::DoneLog;
    // Lets a test try the lock from outside the object.
    std::recursive_mutex* Lock() const { return FLock.get(); }

protected:
    void Construct() override
    {
        GSteps.push_back("Construct:before");
        // Logs on purpose before the base Construct, while the lock does not exist; the answer is
        // kept for the test to check.
        AnswerBeforeLock = SafeLog(lgGeneral, ltInformation, u"early", {});
        TProgram::Construct();
        GSteps.push_back("Construct:after");
    }
    void InitObjects() override
    {
        // The base step comes first, since it is what makes Current() name this object.
        TProgram::InitObjects();
        GCurrentInInitObjects = Current();
        GSteps.push_back("InitObjects");
    }
    void DoneObjects() override
    {
        GSteps.push_back("DoneObjects");
        // Throws before the base step, so the release has to cope with a DoneObjects that was left
        // half way.
        if (RaiseInDoneObjects) throw std::runtime_error("done failed");
        TProgram::DoneObjects();
    }
    bool InitLog() override
    {
        GSteps.push_back("InitLog");
        // The base step still decides the result; the recording set then takes the place of
        // whatever it left in FLogs.
        const bool result = TProgram::InitLog();
        const ComPtr<TRecordingLogs> logs = TRecordingLogs::Create();
        Recorder = logs.get();
        FLogs = logs;
        return result;
    }
    bool InitConnection() override
    {
        GSteps.push_back("InitConnection");
        return TProgram::InitConnection();
    }
    std::int32_t DoLog(TLogGroupMessage AGroup, TLogTypeMessage AType, std::u16string_view AMsg,
                       const TParams& AParams) override
    {
        // Thrown while SafeLog holds the lock, which is the case the lock test needs.
        if (RaiseInDoLog) throw std::runtime_error("log failed");
        return TProgram::DoLog(AGroup, AType, AMsg, AParams);
    }
};

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Narrow log texts are widened by this code page, so it must be set before a test logs
        // bytes outside ASCII.
        SetAnsiCodePage("WINDOWS-1251");
        // The steps outlive each program object and would otherwise carry over into the next test.
        GSteps.clear();
        GCurrentInInitObjects = nullptr;
    }
};

// Switches and paths -------------------------------------------------------------------

TEST_F(ProgramTest, SwitchesAreWholeParametersWithAPrefix)
{
    struct TRow {
        const char* Meaning;
        std::vector<std::string> Params;
        bool Debug;
    };
    // A switch is a whole parameter: one '/' or '-' and then the word, in either case. So "-Debug"
    // counts, while "--debug", "/debugx" and "/debug=1" do not.
    const TRow rows[] = {
        {"slash, upper case", {"/DEBUG"}, true},
        {"dash, lower case", {"-debug"}, true},
        {"mixed case among others", {"x", "-Debug", "/foo"}, true},
        {"longer word", {"/debugx"}, false},
        {"double dash", {"--debug"}, false},
        {"no prefix", {"debug"}, false},
        {"prefix alone", {"/", "-"}, false},
        {"with a value", {"/debug=1"}, false},
    };
    for (const TRow& row : rows) {
        auto program = TProgram::Create<TPlainProgram>(Start(row.Params));
        EXPECT_EQ(program->Debug(), row.Debug) << row.Meaning;
    }
}

TEST_F(ProgramTest, WithoutSwitchesOnlySplashIsSet)
{
    auto program = TProgram::Create<TPlainProgram>(Start({}));
    // The one flag that starts true; its switch, /nosplash, turns it off.
    EXPECT_TRUE(program->Splash());
    EXPECT_FALSE(program->Console());
    EXPECT_FALSE(program->Debug());
    EXPECT_FALSE(program->Silent());
    EXPECT_FALSE(program->Teach());
}

TEST_F(ProgramTest, EverySwitchHasItsFlag)
{
    // Mixes both prefixes and several spellings. Debug stays false because its switch is not among
    // them.
    auto program = TProgram::Create<TPlainProgram>(Start({"/nosplash", "-CONSOLE", "/Silent", "-teach", "/TEST"}));
    EXPECT_FALSE(program->Splash());
    EXPECT_TRUE(program->Console());
    EXPECT_TRUE(program->Silent());
    EXPECT_TRUE(program->Teach());
    EXPECT_FALSE(program->Debug());
}

TEST_F(ProgramTest, PathsOfTheProgramFile)
{
    struct TRow {
        std::string ExePath;
        std::u16string Name, Dir, Module;
    };
    // The module name loses the text from the last dot of the file name: x.y.bin becomes x.y. The
    // dot in the folder a.b does not count, and a name without a dot stays whole.
    const TRow rows[] = {
        {"/work/ZM_Tasks", u"ZM_Tasks", u"/work/", u"ZM_Tasks"},
        {"/opt/a.b/x.y.bin", u"x.y.bin", u"/opt/a.b/", u"x.y"},
        {"/work/ZM_Tasks.exe", u"ZM_Tasks.exe", u"/work/", u"ZM_Tasks"},
        {"/home/пользователь/задачи", u"задачи", u"/home/пользователь/", u"задачи"},
    };
    for (const TRow& row : rows) {
        auto program = TProgram::Create<TPlainProgram>(Start({}, row.ExePath));
        EXPECT_EQ(program->ExePath(), Utf8ToWide(row.ExePath));
        EXPECT_EQ(program->ExeName(), row.Name) << row.ExePath;
        EXPECT_EQ(program->ExeDir(), row.Dir) << row.ExePath;
        EXPECT_EQ(program->ModuleName(), row.Module) << row.ExePath;
        EXPECT_EQ(program->ModuleId(), 0);
    }
}

// Template -----------------------------------------------------------------------------

TEST_F(ProgramTest, CurrentNamesTheObjectFromInitObjectsUntilRelease)
{
    EXPECT_EQ(TProgram::Current(), nullptr);
    auto program = TProgram::Create<TRecordingProgram>(Start({}));
    // The object is already current during InitObjects, before Create has returned it.
    EXPECT_EQ(GCurrentInInitObjects, program.get());
    EXPECT_EQ(TProgram::Current(), program.get());
    program.reset();
    EXPECT_EQ(TProgram::Current(), nullptr);
}

TEST_F(ProgramTest, TemplateStepsRunInTheirOrder)
{
    auto program = TProgram::Create<TRecordingProgram>(Start({}));
    // SafeLog answers -1 instead of failing when it is called this early.
    EXPECT_EQ(program->AnswerBeforeLock, -1) << "no lock yet: the message is dropped";
    EXPECT_TRUE(program->Init());
    program.reset();
    // InitObjects stands between the two Construct entries because the base Construct calls it.
    // DoneObjects appears once the program is released.
    EXPECT_EQ(GSteps, (std::vector<std::string>{"Construct:before", "InitObjects", "Construct:after", "InitLog",
                                                "InitConnection", "DoneObjects"}));
}

TEST_F(ProgramTest, BaseStepsAnswerAsDesigned)
{
    auto program = TProgram::Create<TPlainProgram>(Start({}));
    EXPECT_TRUE(program->Ready());
    EXPECT_TRUE(program->Init());
    // The base InitLog sets up no log set, and Init still succeeds without one.
    EXPECT_EQ(program->Logs(), nullptr);
    EXPECT_FALSE(program->Log(lgGeneral, ltInformation, "dropped")) << "no log set";
}

TEST_F(ProgramTest, InitLogsItsFirstMessageToNobodyAndItsLastToTheLogSet)
{
    auto program = TProgram::Create<TRecordingProgram>(Start({}));
    program->Init();
    ASSERT_NE(program->Recorder, nullptr);
    // InitLog puts the set in place in the course of Init, so only what is logged after that step
    // arrives: one message.
    EXPECT_EQ(program->Recorder->Messages, (std::vector<std::u16string>{u"Программа инициализирована"}));
    EXPECT_EQ(program->Recorder->Groups.at(0), lgGeneral);
    EXPECT_EQ(program->Recorder->Types.at(0), ltInformation);
}

TEST_F(ProgramTest, ReleaseLetsGoOfTheLogSetWithoutClosingIt)
{
    auto program = TProgram::Create<TRecordingProgram>(Start({}));
    program->Init();
    // A second reference, so that the log set outlives the program and can be examined.
    ComPtr<TRecordingLogs> watch(program->Recorder);
    program.reset();
    EXPECT_FALSE(watch->Closed);
    EXPECT_EQ(watch->Messages.size(), 1u) << "nothing is logged on the way out";
    EXPECT_EQ(watch->RefCount(), 1u) << "the program's reference is gone";
}

TEST_F(ProgramTest, LogWidensTheTextAndReportsTheLogSetAnswer)
{
    auto program = TProgram::Create<TRecordingProgram>(Start({}));
    program->Init();
    // The bytes are Windows-1251 and arrive as UTF-16. The parameter 5 is passed along beside the
    // text, so %d is still there.
    EXPECT_TRUE(program->Log(lgUser, ltError, "\xEF\xF0\xE8\xE2\xE5\xF2 %d", {5})); // привет
    EXPECT_EQ(program->Recorder->Messages.back(), u"привет %d") << "formatting is the documents' work";
}

TEST_F(ProgramTest, DoneLogClosesReleasesAndForgetsTheLogSet)
{
    auto program = TProgram::Create<TRecordingProgram>(Start({}));
    program->Init();
    // Taken before DoneLog drops the program's reference; Recorder alone would not keep the set
    // alive.
    ComPtr<TRecordingLogs> watch(program->Recorder);
    EXPECT_TRUE(program->DoneLog());
    EXPECT_TRUE(watch->Closed);
    EXPECT_EQ(watch->RefCount(), 1u) << "the program's reference is gone";
    EXPECT_EQ(program->Logs(), nullptr);
    EXPECT_FALSE(program->Log(lgGeneral, ltInformation, "after"));
    EXPECT_TRUE(program->DoneLog()) << "nothing left to do";
}

TEST_F(ProgramTest, DoneLogForgetsTheLogSetEvenWhenCloseFails)
{
    auto program = TProgram::Create<TRecordingProgram>(Start({}));
    program->Init();
    program->Recorder->RaiseOnClose = true;
    EXPECT_THROW(program->DoneLog(), std::runtime_error);
    // The pointer is cleared although Close threw, so a later call does not meet a set that is
    // half closed.
    EXPECT_EQ(program->Logs(), nullptr);
}

TEST_F(ProgramTest, ReleaseDestroysTheObjectEvenWhenDoneObjectsFails)
{
    auto program = TProgram::Create<TRecordingProgram>(Start({}));
    program->Init();
    program->RaiseInDoneObjects = true;
    // Release is called by hand so that the exception reaches the test. Thrown out of a smart
    // pointer's destructor, which is noexcept by default, it would end the process.
    EXPECT_THROW(program.release()->Release(), std::runtime_error);
    EXPECT_EQ(TProgram::Current(), nullptr);
}

// Lock ---------------------------------------------------------------------------------

TEST_F(ProgramTest, SafeLogLeavesTheLockWhenDoLogFails)
{
    auto program = TProgram::Create<TRecordingProgram>(Start({}));
    program->Init();
    program->RaiseInDoLog = true;
    // Shows that the exception leaves SafeLog; whether the lock was left too is tried below.
    EXPECT_THROW(program->SafeLog(lgGeneral, ltError, u"x", {}), std::runtime_error);
    EXPECT_THROW(program->Log(lgGeneral, ltError, "x"), std::runtime_error) << "the failure passes on";

    std::recursive_mutex* lock = program->Lock();
    ASSERT_NE(lock, nullptr);
    // Tried from another thread because the mutex is recursive: this thread would get it even if
    // SafeLog had kept it.
    auto other = std::async(std::launch::async, [lock] {
        const bool taken = lock->try_lock();
        // A mutex must be unlocked by the thread that locked it, so this happens inside the task.
        if (taken) lock->unlock();
        return taken;
    });
    EXPECT_TRUE(other.get());
}

TEST_F(ProgramTest, SafeLogIsReentrantForItsThread)
{
    // Answers 1 for "inner" and one more for "outer", so the expected 2 proves that the nested
    // call went through. With a lock that is not recursive, the nested SafeLog would wait for its
    // own thread.
    class TReentrantLogs : public TLogDocuments {
    public:
        static ComPtr<TReentrantLogs> Create() { return ComPtr<TReentrantLogs>(new TReentrantLogs()); }
        std::int32_t LogW(TLogGroupMessage AGroup, TLogTypeMessage AType, std::u16string_view AMsg,
                          const TParams& AParams) override
        {
            // A document that reports through the program again, as a program document would.
            if (AMsg == u"outer") return TProgram::Current()->SafeLog(AGroup, AType, u"inner", AParams) + 1;
            return 1;
        }
    };
    class TReentrantProgram : public TProgram {
    public:
        explicit TReentrantProgram(TProgramStart AStart) : TProgram(std::move(AStart)) {}

    protected:
        bool InitLog() override
        {
            FLogs = TReentrantLogs::Create();
            return true;
        }
    };
    auto program = TProgram::Create<TReentrantProgram>(Start({}));
    program->Init();
    EXPECT_EQ(program->SafeLog(lgGeneral, ltInformation, u"outer", {}), 2);
}

// Creation failures and the logger object ---------------------------------------------------

TEST_F(ProgramTest, FailedCreationLeavesNoCurrentObject)
{
    class TFailingProgram : public TProgram {
    public:
        explicit TFailingProgram(TProgramStart AStart) : TProgram(std::move(AStart)) {}

    protected:
        void InitObjects() override
        {
            // The base step runs first, so the object is already current when the exception comes
            // and the failed creation has something to undo.
            TProgram::InitObjects();
            throw std::runtime_error("no objects");
        }
    };
    EXPECT_THROW(TProgram::Create<TFailingProgram>(Start({})), std::runtime_error);
    // Nothing may point to the half-made object after the failure.
    EXPECT_EQ(TProgram::Current(), nullptr);
}

TEST(LoggerObject, ForwardsToItsEventAndSwallowsItsFailures)
{
    TLoggerObject logger;
    EXPECT_FALSE(logger.Log(lgGeneral, ltInformation, "x")) << "no event";

    std::string seen;
    // The event sees the narrow text and the parameters as they were given, and its answer becomes
    // the answer of Log: true for lgNetwork with ltWarning, false for the later call with
    // lgGeneral.
    logger.OnLog = [&](TLogGroupMessage AGroup, TLogTypeMessage AType, std::string_view AStrMsg,
                       const TParams& AParams) {
        seen = std::string(AStrMsg) + ":" + std::to_string(AParams.size());
        return AGroup == lgNetwork && AType == ltWarning;
    };
    EXPECT_TRUE(logger.Log(lgNetwork, ltWarning, "m", {1, 2}));
    EXPECT_EQ(seen, "m:2");
    EXPECT_FALSE(logger.Log(lgGeneral, ltWarning, "m"));

    logger.OnLog = [](TLogGroupMessage, TLogTypeMessage, std::string_view, const TParams&) -> bool {
        throw std::runtime_error("event failed");
    };
    // The exception is turned into false, unlike in the program's own Log, which passes it on.
    EXPECT_FALSE(logger.Log(lgGeneral, ltError, "m"));
}

} // namespace

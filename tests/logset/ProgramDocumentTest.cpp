// The program document: every message goes back to the current program
// object, failures become false and -1, and a message that comes round again
// is refused instead of going round without end.
#include "logset/ProgramDocument.h"

#include "logset/LogDocumentsAll.h"
#include "logset/ProgramLog.h"
#include "platform/Directories.h"
#include "platform/ProcessInfo.h"

#include "LogSetTestSupport.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A log set that records what reaches it.
class TRecordingLogs : public TLogDocuments {
public:
    static ComPtr<TRecordingLogs> Create() { return ComPtr<TRecordingLogs>(new TRecordingLogs()); }

    std::int32_t LogW(TLogGroupMessage AGroup, TLogTypeMessage AType, std::u16string_view AMsg,
                      const TParams& AParams) override
    {
        Messages.push_back({AGroup, AType, Format(AMsg, AParams)});
        return Forward ? TLogDocuments::LogW(AGroup, AType, AMsg, AParams) : Answer;
    }
    void Show() override
    {
        ++Shown;
        if (Forward) TLogDocuments::Show();
    }

    struct TMessage {
        TLogGroupMessage Group;
        TLogTypeMessage Type;
        std::u16string Text;
        bool operator==(const TMessage&) const = default;
    };
    std::vector<TMessage> Messages;
    std::int32_t Answer = 5;
    bool Forward = false; // to the documents, answering theirs
    int Shown = 0;
};

// A program object whose log set is a recorder, or whose messages fail.
template <class TBase>
class TRecordingProgram : public TBase {
public:
    TRecordingLogs* Recorder = nullptr; // owned through FLogs
    bool RaiseInDoLog = false;

protected:
    friend class ::TProgram;
    explicit TRecordingProgram(TProgramStart AStart) : TBase(std::move(AStart)) {}

    bool InitLog() override
    {
        const ComPtr<TRecordingLogs> logs = TRecordingLogs::Create();
        Recorder = logs.get();
        this->FLogs = logs;
        return true;
    }
    std::int32_t DoLog(TLogGroupMessage AGroup, TLogTypeMessage AType, std::u16string_view AMsg,
                       const TParams& AParams) override
    {
        if (RaiseInDoLog) throw std::runtime_error("log failed");
        return TBase::DoLog(AGroup, AType, AMsg, AParams);
    }
};

class TPlainProgram : public TProgram {
protected:
    friend class ::TProgram;
    explicit TPlainProgram(TProgramStart AStart) : TProgram(std::move(AStart)) {}
};

template <class T>
TProgramPtr<TRecordingProgram<T>> StartProgram()
{
    auto program = TProgram::Create<TRecordingProgram<T>>(TProgramStart{{}, "/opt/zm/ZM_Tasks"});
    program->Init();
    program->Recorder->Messages.clear(); // the program's own notices
    return program;
}

class LogProgramTest : public ::testing::Test {
protected:
    void SetUp() override { SetAnsiCodePage("WINDOWS-1251"); }

    ComPtr<TLogProgram> FDocument{TLogProgram::Create()};
};

TEST_F(LogProgramTest, IsAProgramDocumentWithoutParentOrName)
{
    EXPECT_EQ(FDocument->LogType(), lProgram);
    EXPECT_EQ(FDocument->Document(), nullptr);
    EXPECT_TRUE(FDocument->Text().empty());
}

TEST_F(LogProgramTest, WithoutAProgramNothingIsTaken)
{
    ASSERT_EQ(TProgram::Current(), nullptr);
    EXPECT_EQ(FDocument->LogW(lgGeneral, ltInformation, u"text"), -1);
    EXPECT_FALSE(FDocument->Log(lgGeneral, ltInformation, "text"));
    FDocument->Show();
}

TEST_F(LogProgramTest, MessagesGoToTheCurrentProgramsLogSet)
{
    auto program = StartProgram<TProgramLog>();
    TRecordingLogs& logs = *program->Recorder;

    EXPECT_EQ(FDocument->LogW(lgUser, ltWarning, u"Задание %d: %s", {4, u"готово"}), 5);
    EXPECT_TRUE(FDocument->Log(lgDataBase, ltError, WideToAnsi(u"Ошибка %s"), {u"базы"}));
    logs.Answer = -1;
    EXPECT_EQ(FDocument->LogW(lgGeneral, ltInformation, u"refused"), -1);
    EXPECT_FALSE(FDocument->Log(lgGeneral, ltInformation, "refused"));

    const std::vector<TRecordingLogs::TMessage> expected = {{lgUser, ltWarning, u"Задание 4: готово"},
                                                            {lgDataBase, ltError, u"Ошибка базы"},
                                                            {lgGeneral, ltInformation, u"refused"},
                                                            {lgGeneral, ltInformation, u"refused"}};
    EXPECT_EQ(logs.Messages, expected);
}

TEST_F(LogProgramTest, FailuresOfTheProgramBecomeFalseAndMinusOne)
{
    auto program = StartProgram<TProgramLog>();
    program->RaiseInDoLog = true;
    EXPECT_EQ(FDocument->LogW(lgGeneral, ltInformation, u"text"), -1);
    EXPECT_FALSE(FDocument->Log(lgGeneral, ltInformation, "text"));
}

TEST_F(LogProgramTest, ShowReachesTheLogSetOfAProgramLogOnly)
{
    {
        auto program = StartProgram<TProgramLog>();
        FDocument->Show();
        EXPECT_EQ(program->Recorder->Shown, 1);
    }
    auto plain = StartProgram<TPlainProgram>();
    FDocument->Show();
    EXPECT_EQ(plain->Recorder->Shown, 0);
}

// A set that holds a program document and belongs to the program itself:
// the message comes back once, and the second time round it is refused.
class TProgramWithLoop : public TProgramLog {
public:
    TRecordingLogs* Recorder = nullptr; // owned through FLogs

protected:
    friend class ::TProgram;
    explicit TProgramWithLoop(TProgramStart AStart) : TProgramLog(std::move(AStart)) {}
    bool InitLog() override
    {
        const ComPtr<TRecordingLogs> logs = TRecordingLogs::Create();
        Recorder = logs.get();
        FLogs = logs;
        Recorder->Forward = true;
        Recorder->AddDocument(TLogProgram::Create());
        return true;
    }
};

TEST_F(LogProgramTest, MessageComingRoundAgainIsRefused)
{
    auto program = TProgram::Create<TProgramWithLoop>(TProgramStart{{}, "/opt/zm/ZM_Tasks"});
    program->Init();
    TRecordingLogs& logs = *program->Recorder;
    logs.Messages.clear();

    // The set has it, its program document hands it back, the set has it
    // again, and the program document refuses it: nobody took it.
    EXPECT_FALSE(program->Log(lgGeneral, ltInformation, "round"));
    EXPECT_EQ(logs.Messages.size(), 2u);
    logs.Show();
    EXPECT_EQ(logs.Shown, 2);
}

} // namespace

// The real ZM_Tasks program: a shutdown signal closes it the normal way, so it
// exits with 0 and writes the task file back; when the file cannot be
// written, the tasks go to the emergency copy and the exit code says so; on a
// session bus its messages reach the log service.
#include "platform/AnsiText.h"

#include "PrivateBus.h"
#include "ProgramRun.h"
#include "Files.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#ifndef ZM_TASKS_EXE
#error "ZM_TASKS_EXE must name the ZM_Tasks program"
#endif

namespace {

// LF line ends and a filled separator line: the program reads both, and
// writes CR LF and empty separators, so a rewritten file differs.
const std::string kWrittenByHand =
    "2\n\nn1\nt1\nc1\n14.12.2026 07:21:11\n14.12.2026 08:21:11\nsep\nn2\nt2\nc2\n15.12.2026\n16.12.2026 09:30:00\n";
const std::string kWrittenByProgram =
    "2\r\n\r\nn1\r\nt1\r\nc1\r\n14.12.2026 07:21:11\r\n14.12.2026 08:21:11\r\n"
    "\r\nn2\r\nt2\r\nc2\r\n15.12.2026\r\n16.12.2026 09:30:00\r\n";

class MainProcessTest : public ::testing::TestWithParam<int> {};

TEST_P(MainProcessTest, SignalSavesTasksAndExitsWithZero)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "DataBase");
    WriteBytes(dir / "DataBase/tasks.txt", kWrittenByHand);

    TProgramRun run(ZM_TASKS_EXE, dir.path());
    ASSERT_GT(run.Pid(), 0);
    ASSERT_TRUE(run.WaitHandles(GetParam())) << "ZM_Tasks ended before it handled the signal";
    ASSERT_EQ(kill(run.Pid(), GetParam()), 0);
    const int status = run.WaitEnd();
    ASSERT_NE(status, -1) << "ZM_Tasks did not end after the signal";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadBytes(dir / "DataBase/tasks.txt"), kWrittenByProgram);
}

INSTANTIATE_TEST_SUITE_P(Signals, MainProcessTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& AInfo) {
                             return std::string(AInfo.param == SIGTERM  ? "SIGTERM"
                                                : AInfo.param == SIGINT ? "SIGINT"
                                                                        : "SIGHUP");
                         });

TEST(MainProcessOnBusTest, ProgramMessagesReachTheLogService)
{
    TempDir dir;
    TPrivateBus bus(dir.path());
    TProgramRun run(ZM_TASKS_EXE, dir.path(), TProgramRunOptions{.BusAddress = bus.Address()});
    ASSERT_TRUE(run.WaitHandles(SIGTERM)) << "ZM_Tasks ended before it handled the signal";
    ASSERT_EQ(kill(run.Pid(), SIGTERM), 0);
    const int status = run.WaitEnd();
    ASSERT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const std::string log = ReadBytes(bus.StateHome() / "ZM_LogSystem/LogSystem.log");
    EXPECT_NE(log.find(" ZM_Tasks#1 type 3 group 3: Программа инициализирована\n"), std::string::npos) << log;
}

// A folder for a run of its own copy of the program (its log lies beside it),
// open to every user, with a state folder for emergency copies.
struct TRunFolder {
    TRunFolder()
    {
        std::filesystem::permissions(Dir.path(), std::filesystem::perms::all);
        std::filesystem::copy_file(ZM_TASKS_EXE, Program);
        std::filesystem::create_directories(Dir / "DataBase");
        std::filesystem::create_directories(Dir / "state");
        std::filesystem::permissions(Dir / "state", std::filesystem::perms::all);
    }
    TProgramRunOptions Options(bool AAsNobody) const
    {
        return {.Environment = {"XDG_STATE_HOME=" + (Dir / "state").string()}, .AsNobody = AAsNobody};
    }
    // Waits until the program's log holds AText (bounded); the log so far.
    std::string WaitForLog(const std::string& AText) const
    {
        std::string log;
        WaitUntil([&] { return (log = ReadBytes(Dir / "Logs/ZM_Tasks.log")).find(AText) != std::string::npos; });
        return log;
    }

    TempDir Dir;
    std::filesystem::path Program = Dir / "ZM_Tasks";
};

// In Windows-1251, as the log writes it.
std::string Ansi(const char* AUtf8)
{
    return WideToAnsi(Utf8ToWide(AUtf8));
}

// A file the program must write in order (its count is short) in a folder it
// may not write: SIGTERM leaves nobody to ask, so the tasks go to the
// emergency copy, the log says where, and the exit code is 2.
TEST(MainProcessStoreTest, SigtermWithUnsavedTasksAndAnUnwritableFileKeepsTheEmergencyCopy)
{
    SetAnsiCodePage("WINDOWS-1251");
    TRunFolder run;
    const std::string records = "\r\nn1\r\nt1\r\nc1\r\n14.12.2026\r\n14.12.2026\r\n"
                                "\r\nn2\r\nt2\r\nc2\r\n15.12.2026\r\n15.12.2026\r\n";
    WriteBytes(run.Dir / "DataBase/tasks.txt", "1\r\n" + records);
    std::filesystem::permissions(run.Dir / "DataBase", std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::owner_exec |
                                                           std::filesystem::perms::others_read |
                                                           std::filesystem::perms::others_exec);

    TProgramRun program(run.Program, run.Dir.path(), run.Options(true));
    ASSERT_TRUE(program.WaitHandles(SIGTERM)) << "ZM_Tasks ended before it handled the signal";
    ASSERT_EQ(kill(program.Pid(), SIGTERM), 0);
    const int status = program.WaitEnd();
    ASSERT_NE(status, -1) << "ZM_Tasks did not end after the signal";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 2);

    EXPECT_EQ(ReadBytes(run.Dir / "DataBase/tasks.txt"), "1\r\n" + records);
    std::vector<std::filesystem::path> copies;
    for (const auto& entry : std::filesystem::directory_iterator(run.Dir / "state/ZM_Tasks"))
        copies.push_back(entry.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadBytes(copies[0]), "2\r\n" + records);
    const std::string log = ReadBytes(run.Dir / "Logs/ZM_Tasks.log");
    EXPECT_NE(log.find(Ansi("Задания записаны в аварийную копию \"") + copies[0].string() + "\""), std::string::npos)
        << log;
}

// A FIFO in the task file's place no longer holds the start: the program
// reports it, runs, and a signal ends it the normal way, the FIFO untouched.
TEST(MainProcessStoreTest, FifoTaskFileNeitherBlocksTheStartNorIsTouched)
{
    SetAnsiCodePage("WINDOWS-1251");
    TRunFolder run;
    ASSERT_EQ(mkfifo((run.Dir / "DataBase/tasks.txt").c_str(), 0600), 0);

    TProgramRun program(run.Program, run.Dir.path(), run.Options(false));
    const std::string told = Ansi("не прочитан и не будет изменён");
    const std::string log = run.WaitForLog(told);
    ASSERT_NE(log.find(told), std::string::npos) << "the start did not get past the task file: " << log;
    ASSERT_EQ(kill(program.Pid(), SIGTERM), 0);
    const int status = program.WaitEnd();
    ASSERT_NE(status, -1) << "ZM_Tasks did not end after the signal";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0); // nothing was added, so nothing is missing
    EXPECT_TRUE(std::filesystem::is_fifo(run.Dir / "DataBase/tasks.txt"));
    EXPECT_FALSE(std::filesystem::exists(run.Dir / "state/ZM_Tasks"));
}

} // namespace

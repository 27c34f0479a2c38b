// The real ZM_Tasks program writes its start-up lines (with no core to
// connect to) to Logs/ZM_Tasks.log beside its program file, in the ANSI code
// page, and leaves quietly: a shutdown signal ends it with 0 and adds nothing
// to the log, also when the DEBUG switch shows the log window.
#include "platform/AnsiText.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef ZM_TASKS_EXE
#error "ZM_TASKS_EXE must name the ZM_Tasks program"
#endif

extern char** environ;

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// Bound for a program that hangs; no test measures its speed.
constexpr auto kPatience = 60s;

std::string ReadFile(const fs::path& APath)
{
    std::ifstream in(APath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Starts AProgram in its own folder, offscreen, without a session bus, with
// the program's code page; killed at the end unless it ended.
class TRun {
public:
    TRun(const fs::path& AProgram, std::vector<std::string> AParams)
    {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            bool kept = true;
            for (const char* dropped : {"DISPLAY=", "WAYLAND_DISPLAY=", "DBUS_SESSION_BUS_ADDRESS=", "QT_QPA_PLATFORM=",
                                        "LC_ALL=", "ZM_ANSI_CODEPAGE="})
                kept = kept && text.rfind(dropped, 0) != 0;
            if (kept) environment.push_back(text);
        }
        environment.insert(environment.end(),
                           {"QT_QPA_PLATFORM=offscreen", "LC_ALL=C.UTF-8", "ZM_ANSI_CODEPAGE=WINDOWS-1251"});
        std::vector<char*> envp;
        for (std::string& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        AParams.insert(AParams.begin(), AProgram.string());
        std::vector<char*> argv;
        for (std::string& param : AParams) argv.push_back(param.data());
        argv.push_back(nullptr);
        FPid = fork();
        if (FPid == 0) {
            if (chdir(AProgram.parent_path().c_str()) == 0) execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
    }
    ~TRun()
    {
        if (FPid > 0 && !Ended()) {
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
        }
    }

    pid_t Pid() const { return FPid; }

    bool Ended()
    {
        if (!FEnded && waitpid(FPid, &FStatus, WNOHANG) == FPid) FEnded = true;
        return FEnded;
    }
    // The wait status once the program ended, or -1 when it did not.
    int WaitEnd()
    {
        for (const auto deadline = std::chrono::steady_clock::now() + kPatience;
             std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(10ms))
            if (Ended()) return FStatus;
        return -1;
    }

private:
    pid_t FPid = -1;
    bool FEnded = false;
    int FStatus = 0;
};

// One line of the log file: its moment, its type's label and its text.
std::string LinePattern(const char* ALabel, const std::string& AText)
{
    return "\\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3} " + std::string(ALabel) + " Gen: " + AText + "\r\n";
}

// The start-up without a core to connect to: the connection's start, each
// service failing twice, the connection not initialised, then the program's
// own last notice.
std::string StartUpLines()
{
    std::string lines = LinePattern("INFO   ", WideToAnsi(u"Инициализация соединения с ядром"));
    for (int round = 0; round < 2; ++round)
        for (const char16_t* service : {u"Config", u"Info", u"Work"})
            lines += LinePattern("ERROR  ", WideToAnsi(u"Ошибка при присоединении с " + std::u16string(service) +
                                                       u" ярда ZM \"") +
                                                "[^\r\n]*\" <TZMCoreClient\\.Create>");
    lines += LinePattern("INFO   ", WideToAnsi(u"Соединение с ядром не инициализировано"));
    return lines + LinePattern("INFO   ", WideToAnsi(u"Программа инициализирована"));
}

class ProgramLogFileTest : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(ProgramLogFileTest, StartUpLinesInTheLogBesideTheProgramAndNothingAtExit)
{
    SetAnsiCodePage("WINDOWS-1251");
    // A copy of its own, not a link: the log folder lies beside the program
    // file, and the process sees the file a link leads to.
    TempDir dir;
    const fs::path program = dir / "ZM_Tasks";
    fs::copy_file(ZM_TASKS_EXE, program);
    fs::permissions(program, fs::perms::owner_all);
    const fs::path log = dir / "Logs/ZM_Tasks.log";
    const std::regex startUp(StartUpLines());

    TRun run(program, GetParam());
    ASSERT_GT(run.Pid(), 0);
    std::string lines;
    for (const auto deadline = std::chrono::steady_clock::now() + kPatience;
         !std::regex_match(lines, startUp) && std::chrono::steady_clock::now() < deadline && !run.Ended();
         std::this_thread::sleep_for(10ms))
        lines = ReadFile(log);
    ASSERT_TRUE(std::regex_match(lines, startUp)) << "the log holds: " << lines;

    ASSERT_EQ(kill(run.Pid(), SIGTERM), 0);
    const int status = run.WaitEnd();
    ASSERT_NE(status, -1) << "ZM_Tasks did not end after SIGTERM";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(log), lines);
}

INSTANTIATE_TEST_SUITE_P(Switches, ProgramLogFileTest,
                         ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"/DEBUG"}),
                         [](const ::testing::TestParamInfo<std::vector<std::string>>& AInfo) {
                             return std::string(AInfo.param.empty() ? "NoSwitch" : "Debug");
                         });

} // namespace

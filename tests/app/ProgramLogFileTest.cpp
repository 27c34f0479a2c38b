// The real ZM_Tasks program writes its start-up lines (with no core to
// connect to) to Logs/ZM_Tasks.log beside its program file, in the ANSI code
// page, and leaves quietly: a shutdown signal ends it with 0 and adds nothing
// to the log, also when the DEBUG switch shows the log window.
#include "platform/AnsiText.h"

#include "ProgramRun.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#ifndef ZM_TASKS_EXE
#error "ZM_TASKS_EXE must name the ZM_Tasks program"
#endif

namespace fs = std::filesystem;

namespace {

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

    TProgramRun run(program, dir.path(), GetParam());
    ASSERT_GT(run.Pid(), 0);
    std::string lines;
    WaitUntil([&] {
        lines = ReadFileText(log);
        return std::regex_match(lines, startUp) || run.Ended();
    });
    ASSERT_TRUE(std::regex_match(lines, startUp)) << "the log holds: " << lines;

    ASSERT_EQ(kill(run.Pid(), SIGTERM), 0);
    const int status = run.WaitEnd();
    ASSERT_NE(status, -1) << "ZM_Tasks did not end after SIGTERM";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFileText(log), lines);
}

INSTANTIATE_TEST_SUITE_P(Switches, ProgramLogFileTest,
                         ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"/DEBUG"}),
                         [](const ::testing::TestParamInfo<std::vector<std::string>>& AInfo) {
                             return std::string(AInfo.param.empty() ? "NoSwitch" : "Debug");
                         });

} // namespace

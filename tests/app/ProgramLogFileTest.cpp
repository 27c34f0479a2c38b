// The real ZM_Tasks program writes its start-up lines to Logs/ZM_Tasks.log
// beside its program file, in the ANSI code page, and leaves quietly: a
// shutdown signal ends it with 0 and adds nothing to the log, also when the
// DEBUG switch shows the log window. Without a session bus there is no core
// to connect to; on a private bus whose services are the build's, the start
// connects, and the log service's file has the same messages.
#include "platform/AnsiText.h"

#include "LogServiceFile.h"
#include "PrivateBus.h"
#include "ProgramRun.h"
#include "Files.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <ostream>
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
std::string NoCoreStartUpLines()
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

// The start-up with a working core, every line a notice.
const std::vector<std::u16string> kConnectedStartUp = {
    u"Инициализация соединения с ядром", u"Присоединились к Config ядра ZM",    u"Присоединились к Info ядра ZM",
    u"Присоединились к Work ядра ZM",    u"Соединение с ядром инициализировано", u"Программа инициализирована"};

std::string ConnectedStartUpLines()
{
    std::string lines;
    for (const std::u16string& text : kConnectedStartUp) lines += LinePattern("INFO   ", WideToAnsi(text));
    return lines;
}

struct TStartCase {
    const char* Name;
    std::vector<std::string> Params;
    bool OnBus; // a private bus whose services are the build's
};

void PrintTo(const TStartCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class ProgramLogFileTest : public ::testing::TestWithParam<TStartCase> {};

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
    const std::regex startUp(GetParam().OnBus ? ConnectedStartUpLines() : NoCoreStartUpLines());
    std::optional<TPrivateBus> bus;
    TProgramRunOptions options{.Params = GetParam().Params};
    if (GetParam().OnBus) options.BusAddress = bus.emplace(dir / "bus").Address();

    TProgramRun run(program, dir.path(), options);
    ASSERT_GT(run.Pid(), 0);
    std::string lines;
    WaitUntil([&] {
        lines = ReadBytes(log);
        return std::regex_match(lines, startUp) || run.Ended();
    });
    ASSERT_TRUE(std::regex_match(lines, startUp)) << "the log holds: " << lines;

    ASSERT_EQ(kill(run.Pid(), SIGTERM), 0);
    const int status = run.WaitEnd();
    ASSERT_NE(status, -1) << "ZM_Tasks did not end after SIGTERM";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadBytes(log), lines);
    if (bus) {
        std::vector<std::string> received;
        for (const std::u16string& text : kConnectedStartUp) received.push_back("type 3 group 3: " + WideToUtf8(text));
        EXPECT_EQ(LogServiceEntries(bus->StateHome()), received);
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, ProgramLogFileTest,
                         ::testing::Values(TStartCase{"NoBus", {}, false}, TStartCase{"NoBusDebug", {"/DEBUG"}, false},
                                           TStartCase{"OnBus", {}, true}),
                         [](const ::testing::TestParamInfo<TStartCase>& AInfo) { return std::string(AInfo.param.Name); });

} // namespace

// `ZM_Tasks --help` and -h: the switches and files on standard output, and
// an end with status 0 before any window, bus or folder is touched; the
// design's switches are no request for help.
#include "app/CommandLineHelp.h"

#include "Command.h"
#include "Files.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#ifndef ZM_TASKS_EXE
#error "ZM_TASKS_EXE must name the ZM_Tasks program"
#endif

namespace fs = std::filesystem;

namespace {

TEST(CommandLineHelp, OnlyMinusHAndMinusMinusHelpAskForIt)
{
    const struct {
        const char* Meaning;
        std::vector<std::string> Params;
        bool Asks;
    } cases[] = {
        {"--help", {"--help"}, true},
        {"-h", {"-h"}, true},
        {"after a switch of the design", {"/DEBUG", "--help"}, true},
        {"no parameters", {}, false},
        {"the design's switches", {"/DEBUG", "-debug", "/CONSOLE", "-silent", "/NOSPLASH", "/TEACH"}, false},
        {"the data home", {"--data-home"}, false},
        {"other spellings", {"/h", "-H", "--HELP", "-help", "help", "--help=x", "/?"}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(AsksForHelp(c.Params), c.Asks) << c.Meaning;
}

// The real program, with no display and its home and data folders in the
// test's own folder: it prints and ends, and leaves every folder as it was.
TEST(CommandLineHelp, ProgramPrintsAndEndsWithoutAWindowOrAFile)
{
    for (const std::vector<std::string>& params :
         {std::vector<std::string>{"--help"}, {"-h"}, {"--data-home", "/DEBUG", "-h"}}) {
        SCOPED_TRACE(params.back() + " after " + std::to_string(params.size() - 1) + " other parameters");
        TempDir dir;
        const fs::path work = dir / "work", home = dir / "home";
        fs::create_directories(work);
        fs::create_directories(home);
        TCommandOptions options;
        options.Folder = work;
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) options.Env.emplace_back(name, std::nullopt);
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
            options.Env.emplace_back(name, home.string());
        std::vector<std::string> argv{ZM_TASKS_EXE};
        argv.insert(argv.end(), params.begin(), params.end());
        const TCommandResult run = RunCommand(argv, options);
        EXPECT_TRUE(run.Succeeded()) << run.Status << "\n" << run.Output;
        EXPECT_EQ(run.Output, HelpText());
        for (const char* told : {"/DEBUG", "--data-home", "DataBase/tasks.txt", "ZM_Tasks.log", "ZM_ANSI_CODEPAGE",
                                 "Ins, Ctrl+N", "Ctrl+Shift+H", "Ctrl+Z", "Reminders/Enabled",
                                 "Reminders/MinutesBefore", "Reminders/StartAtLogin"})
            EXPECT_NE(run.Output.find(told), std::string::npos) << told;
        EXPECT_TRUE(fs::is_empty(work));
        EXPECT_TRUE(fs::is_empty(home));
    }
}

} // namespace

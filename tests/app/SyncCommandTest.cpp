// `ZM_Tasks --sync` end to end: the real program, a real Radicale on
// 127.0.0.1, the settings file in the test's own folder; one line and the
// exit code for each way it ends, and the sync handed to a window running on
// the folder.
#include "app/SyncCommand.h"

#include "Command.h"
#include "DavServer.h"
#include "Files.h"
#include "ProgramRun.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <optional>
#include <regex>

#ifndef ZM_TASKS_EXE
#error "ZM_TASKS_EXE must name the program"
#endif

namespace {

class TSyncCommandTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(FDir / "work");
        // The sessions' sockets, this test's alone.
        std::filesystem::create_directories(FDir / "runtime");
        std::filesystem::permissions(FDir / "runtime", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
    }

    void SetUrl(const std::string& AUrl) const
    {
        std::filesystem::create_directories(FDir / "config" / "ZM");
        WriteBytes(FDir / "config" / "ZM" / "ZM_Tasks.conf", "[Sync]\nUrl=" + AUrl + "\n");
    }
    TCommandResult Sync() const
    {
        TCommandOptions options;
        options.Folder = FDir / "work";
        options.Env = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};
        for (const auto& [name, value] : Env()) options.Env.emplace_back(name, value);
        return RunCommand({ZM_TASKS_EXE, kSyncSwitch}, options);
    }
    std::vector<std::pair<std::string, std::string>> Env() const
    {
        return {{"XDG_CONFIG_HOME", (FDir / "config").string()}, {"HOME", FDir.str()},
                {"XDG_RUNTIME_DIR", (FDir / "runtime").string()},
                {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"}};
    }
    static void PutTodo(TDavServer& AServer, const std::string& AUrl, const std::string& AUid, const std::string& ASummary)
    {
        ASSERT_EQ(AServer.Request(HttpRequest("PUT", AUrl.substr(AServer.BaseUrl().size()) + AUid + ".ics",
                                              "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//EN\r\nBEGIN:VTODO\r\nUID:" +
                                                  AUid + "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:" + ASummary +
                                                  "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n",
                                              {{"Content-Type", "text/calendar"}}))
                      .Status,
                  201);
    }
    static int ExitCode(const TCommandResult& AResult) { return WIFEXITED(AResult.Status) ? WEXITSTATUS(AResult.Status) : -1; }
    // A Radicale of the test's own holding one task, the settings pointing
    // at its collection; the collection's address.
    std::string ServeOneTask()
    {
        FServer.emplace(TDavServerKind::Radicale, FDir.path());
        const std::string url = FServer->MakeCollection("tasks");
        PutTodo(*FServer, url, "a", "From the server");
        SetUrl(url);
        return url;
    }

    TempDir FDir;
    std::optional<TDavServer> FServer; // ends before its folder
};

TEST_F(TSyncCommandTest, SyncsTheFolderWithoutADisplayAndSaysWhatItDid)
{
    if (!DavServerInstalled(TDavServerKind::Radicale)) GTEST_SKIP() << "Radicale is not installed (scripts/setup.sh)";
    ServeOneTask();

    const TCommandResult first = Sync();
    EXPECT_EQ(ExitCode(first), SyncExit::Done) << first.Output;
    EXPECT_NE(first.Output.find("отправлено 0, получено 1, конфликтов 0"), std::string::npos) << first.Output;
    EXPECT_NE(ReadBytes(FDir / "work" / "DataBase" / "tasks.txt").find("From the server"), std::string::npos);
    EXPECT_NE(ReadBytes(FDir / "work" / "DataBase" / "tasks.ids").find("UID:a"), std::string::npos);

    const TCommandResult again = Sync();
    EXPECT_EQ(ExitCode(again), SyncExit::Done) << again.Output;
    EXPECT_NE(again.Output.find("отправлено 0, получено 0, конфликтов 0"), std::string::npos) << again.Output;
}

TEST_F(TSyncCommandTest, EndsNonZeroWithTheReason)
{
    const TCommandResult unset = Sync();
    EXPECT_EQ(ExitCode(unset), SyncExit::NotSetUp) << unset.Output;
    EXPECT_NE(unset.Output.find("не настроена"), std::string::npos) << unset.Output;

    SetUrl("http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/tasks/");
    const TCommandResult dead = Sync();
    EXPECT_EQ(ExitCode(dead), SyncExit::Unavailable) << dead.Output;
    EXPECT_NE(dead.Output.find("не завершена"), std::string::npos) << dead.Output;
    EXPECT_FALSE(std::filesystem::exists(FDir / "work" / "DataBase" / "tasks.txt"));
}

// A window keeps the folder: the command hands it the sync, prints the
// window's counts once its run ended, and finds the tasks in the file.
TEST_F(TSyncCommandTest, AWindowRunningOnTheFolderDoesTheSync)
{
    if (!DavServerInstalled(TDavServerKind::Radicale)) GTEST_SKIP() << "Radicale is not installed (scripts/setup.sh)";
    const std::string url = ServeOneTask();
    TProgramRunOptions options;
    for (const auto& [name, value] : Env()) options.Environment.push_back(name + "=" + value);
    TProgramRun window(ZM_TASKS_EXE, FDir / "work", options);
    ASSERT_TRUE(window.WaitHandles(SIGTERM));
    const std::filesystem::path taskFile = FDir / "work" / "DataBase" / "tasks.txt";

    // The window syncs at start too: this run is that one or the next.
    const TCommandResult first = Sync();
    EXPECT_EQ(ExitCode(first), SyncExit::Done) << first.Output;
    EXPECT_TRUE(std::regex_match(first.Output, std::regex("отправлено 0, получено [01], конфликтов 0\n"))) << first.Output;
    EXPECT_NE(ReadBytes(taskFile).find("From the server"), std::string::npos);

    PutTodo(*FServer, url, "b", "Later on the server");
    const TCommandResult second = Sync();
    EXPECT_EQ(ExitCode(second), SyncExit::Done) << second.Output;
    EXPECT_EQ(second.Output, "отправлено 0, получено 1, конфликтов 0\n");
    EXPECT_NE(ReadBytes(taskFile).find("Later on the server"), std::string::npos);

    ASSERT_EQ(::kill(window.Pid(), SIGTERM), 0);
    const int status = window.WaitEnd();
    ASSERT_TRUE(status != -1 && WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace

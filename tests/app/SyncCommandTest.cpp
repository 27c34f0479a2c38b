// `ZM_Tasks --sync` end to end: the real program, a real Radicale on
// 127.0.0.1, the settings file in the test's own folder; one line and the
// exit code for each way it ends.
#include "app/SyncCommand.h"

#include "Command.h"
#include "DavServer.h"
#include "Files.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

#ifndef ZM_TASKS_EXE
#error "ZM_TASKS_EXE must name the program"
#endif

namespace {

class TSyncCommandTest : public testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(FDir / "work"); }

    void SetUrl(const std::string& AUrl) const
    {
        std::filesystem::create_directories(FDir / "config" / "ZM");
        WriteBytes(FDir / "config" / "ZM" / "ZM_Tasks.conf", "[Sync]\nUrl=" + AUrl + "\n");
    }
    TCommandResult Sync() const
    {
        TCommandOptions options;
        options.Folder = FDir / "work";
        options.Env = {{"XDG_CONFIG_HOME", (FDir / "config").string()}, {"HOME", FDir.str()},
                       {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"}, {"DISPLAY", std::nullopt},
                       {"WAYLAND_DISPLAY", std::nullopt}};
        return RunCommand({ZM_TASKS_EXE, kSyncSwitch}, options);
    }
    static int ExitCode(const TCommandResult& AResult) { return WIFEXITED(AResult.Status) ? WEXITSTATUS(AResult.Status) : -1; }

    TempDir FDir;
};

TEST_F(TSyncCommandTest, SyncsTheFolderWithoutADisplayAndSaysWhatItDid)
{
    if (!DavServerInstalled(TDavServerKind::Radicale)) GTEST_SKIP() << "Radicale is not installed (scripts/setup.sh)";
    TDavServer server(TDavServerKind::Radicale, FDir.path());
    const std::string url = server.MakeCollection("tasks");
    ASSERT_EQ(server.Request(HttpRequest("PUT", url.substr(server.BaseUrl().size()) + "a.ics",
                                         "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//EN\r\nBEGIN:VTODO\r\nUID:a\r\n"
                                         "DTSTAMP:20260101T000000Z\r\nSUMMARY:From the server\r\nEND:VTODO\r\nEND:VCALENDAR\r\n",
                                         {{"Content-Type", "text/calendar"}}))
                  .Status,
              201);
    SetUrl(url);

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

} // namespace

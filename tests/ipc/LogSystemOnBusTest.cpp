// The log system document against the real log service on a private bus:
// what the service writes for a message, what it never receives, and a log
// set that goes on with every message when the service stops answering.
#include "ipc/BusTransport.h"
#include "log/LogSystem.h"
#include "logset/LogDocumentsAll.h"
#include "platform/AnsiText.h"

#include "LogServiceFile.h"
#include "PrivateBus.h"
#include "Files.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {


class LogSystemOnBusTest : public ::testing::Test {
protected:
    void SetUp() override { SetAnsiCodePage("WINDOWS-1251"); }

    TempDir FDir;
    TPrivateBus FBus{FDir.path()};
    TBusResolverScope FBusScope{TBusTransport::SessionBus()};
    TBusTransport& FTransport = FBusScope.Transport();
};

TEST_F(LogSystemOnBusTest, MessageArrivesAsTypeGroupAndFormattedText)
{
    ComPtr<TLogSystem> document(TLogSystem::Create(0, "ZM_Tasks"));
    ASSERT_TRUE(document->HasClient());
    EXPECT_EQ(document->LogW(lgGeneral, ltError, u"Ошибка %s: %d", {std::u16string(u"диск"), 5}), 1);
    EXPECT_EQ(document->LogW(lgUser, ltInformation, u"строка\nвторая"), 1);
    EXPECT_EQ(LogServiceEntries(FBus.StateHome()),
              (std::vector<std::string>{"type 1 group 3: Ошибка диск: 5", "type 3 group 9: строка\\x0Aвторая"}));
}

TEST_F(LogSystemOnBusTest, NothingReachesTheServiceForAMismatchedFormat)
{
    ComPtr<TLogSystem> document(TLogSystem::Create(0, "ZM_Tasks"));
    EXPECT_EQ(document->LogW(lgGeneral, ltError, u"%d", {std::u16string(u"text")}), -1);
    EXPECT_EQ(document->LogW(lgGeneral, ltInformation, u"marker"), 1);
    EXPECT_EQ(LogServiceEntries(FBus.StateHome()), std::vector<std::string>{"type 3 group 3: marker"});
}

TEST_F(LogSystemOnBusTest, TextThatIsNotValidUtf16StillArrives)
{
    ComPtr<TLogSystem> document(TLogSystem::Create(0, "ZM_Tasks"));
    const std::u16string text{u'a', char16_t(0xD800), u'b', char16_t(0xDFFF)};
    EXPECT_EQ(document->LogW(lgGeneral, ltWarning, text), 1);
    EXPECT_EQ(LogServiceEntries(FBus.StateHome()), std::vector<std::string>{"type 2 group 3: a\uFFFDb\uFFFD"});
}

// A log set of a text file and the log service: while the service is stopped
// or killed, the file still gets every message and the set waits at most one
// timeout in all.
TEST_F(LogSystemOnBusTest, LogSetGoesOnWhenTheServiceStopsAnswering)
{
    for (const int signal : {SIGSTOP, SIGKILL}) {
        SCOPED_TRACE(signal == SIGSTOP ? "stopped" : "killed");
        const fs::path logDir = FDir / ("logs" + std::to_string(signal));
        fs::create_directories(logDir);
        ComPtr<TLogDocumentsAll> set(TLogDocumentsAll::Create(
            nullptr, LogTypeBit(lFile) | LogTypeBit(lLogSystem), Utf8ToWide(logDir.string() + "/"), 0, "ZM_Tasks"));
        ASSERT_TRUE(set->Log(lgGeneral, ltInformation, "before"));
        const pid_t server = FBus.PidOf(QLatin1String(kLogServiceWorkProgId));
        ASSERT_GT(server, 0);
        const TBusCallStatistics before = FTransport.Statistics();

        kill(server, signal);
        constexpr int kMessages = 30;
        for (int i = 0; i < kMessages; ++i) EXPECT_TRUE(set->Log(lgGeneral, ltInformation, "message %d", {i}));

        const TBusCallStatistics after = FTransport.Statistics();
        EXPECT_LE(after.TimedOut - before.TimedOut, 1u);
        ASSERT_EQ(fs::directory_iterator(logDir)->path().extension(), ".log");
        const std::vector<std::string> lines = LinesOf(fs::directory_iterator(logDir)->path());
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(kMessages + 1));
        for (int i = 0; i < kMessages; ++i)
            EXPECT_NE(lines[static_cast<std::size_t>(i + 1)].find("message " + std::to_string(i)), std::string::npos);
        if (signal == SIGSTOP) {
            EXPECT_EQ(after.TimedOut - before.TimedOut, 1u);
            kill(server, SIGKILL);
            for (int i = 0; i < 500 && FBus.PidOf(QLatin1String(kLogServiceWorkProgId)) == server; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

} // namespace

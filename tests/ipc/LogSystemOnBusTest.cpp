// The log system document against the real log service on a private bus:
// what the service writes for a message, what it never receives; a service
// stopped then resumed, one stopped before the document joins it, and a bus
// daemon that does not answer: the caller never waits (its freezes are
// measured) and every message reaches the service once it answers again; the
// service's file deleted while it runs.
#include "ipc/BusTransport.h"
#include "log/LogSystem.h"
#include "platform/AnsiText.h"

#include "FreezeMeter.h"
#include "LogServiceFile.h"
#include "PrivateBus.h"
#include "ProgramRun.h" // WaitUntil
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A freeze the caller may see for a log message at most: none at all, with
// room for a loaded machine.
constexpr auto kFreezeBound = 2500ms;
// Retries soon, so a test does not wait for the designed back-off.
constexpr TLogServiceRetry kQuickRetry{100ms, 400ms};
constexpr auto kWait = 30s;

class LogSystemOnBusTest : public ::testing::Test {
protected:
    void SetUp() override { SetAnsiCodePage("WINDOWS-1251"); }

    // A document whose service answers; its first messages are sent.
    ComPtr<TLogSystem> JoinedDocument()
    {
        ComPtr<TLogSystem> document(TLogSystem::Create(0, "ZM_Tasks", kQuickRetry));
        EXPECT_TRUE(document->WaitSent(kWait));
        EXPECT_EQ(document->ServiceState(), TLogServiceQueue::TServiceState::Answering);
        return document;
    }
    pid_t Service() const { return FBus.PidOf(QLatin1String(kLogServiceWorkProgId)); }
    // Starts the service without the code under test.
    void StartService()
    {
        const std::string name = kLogServiceWorkProgId;
        FBus.Connection().call(QDBusMessage::createMethodCall(QString::fromStdString(name), "/OML_LogSystem/Service_Work",
                                                              "ZM.Automation", "Ping"),
                               QDBus::Block, 10000);
    }
    // Hands AMessages to ADocument while measuring the caller's freeze.
    TFreeze LogMeasured(TLogSystem& ADocument, const std::vector<std::string>& AMessages, const char* ACase)
    {
        const TFreeze freeze = MeasureFreeze([&] {
            for (const std::string& message : AMessages) ADocument.LogW(lgGeneral, ltInformation, Utf8ToWide(message));
        });
        std::printf("[freeze] %zu log messages, %s: %lld ms\n", AMessages.size(), ACase,
                    static_cast<long long>(freeze.Longest.count()));
        return freeze;
    }

    TempDir FDir;
    TPrivateBus FBus{FDir.path()};
    TBusResolverScope FBusScope{TBusTransport::SessionBus()};
};

// The service's entries of AMessages, in order.
std::vector<std::string> EntriesOf(const std::vector<std::string>& AMessages)
{
    std::vector<std::string> entries;
    for (const std::string& message : AMessages) entries.push_back("type 3 group 3: " + message);
    return entries;
}

std::vector<std::string> Numbered(const std::string& APrefix, int ACount)
{
    std::vector<std::string> messages;
    for (int i = 0; i < ACount; ++i) messages.push_back(APrefix + " " + std::to_string(i));
    return messages;
}

TEST_F(LogSystemOnBusTest, MessageArrivesAsTypeGroupAndFormattedText)
{
    const ComPtr<TLogSystem> document = JoinedDocument();
    EXPECT_EQ(document->LogW(lgGeneral, ltError, u"Ошибка %s: %d", {std::u16string(u"диск"), 5}), 1);
    EXPECT_EQ(document->LogW(lgUser, ltInformation, u"строка\nвторая"), 1);
    ASSERT_TRUE(document->WaitSent(kWait));
    EXPECT_EQ(LogServiceEntries(FBus.StateHome()),
              (std::vector<std::string>{"type 1 group 3: Ошибка диск: 5", "type 3 group 9: строка\\x0Aвторая"}));
}

TEST_F(LogSystemOnBusTest, NothingReachesTheServiceForAMismatchedFormat)
{
    const ComPtr<TLogSystem> document = JoinedDocument();
    EXPECT_EQ(document->LogW(lgGeneral, ltError, u"%d", {std::u16string(u"text")}), -1);
    EXPECT_EQ(document->LogW(lgGeneral, ltInformation, u"marker"), 1);
    ASSERT_TRUE(document->WaitSent(kWait));
    EXPECT_EQ(LogServiceEntries(FBus.StateHome()), std::vector<std::string>{"type 3 group 3: marker"});
}

TEST_F(LogSystemOnBusTest, TextThatIsNotValidUtf16StillArrives)
{
    const ComPtr<TLogSystem> document = JoinedDocument();
    const std::u16string text{u'a', char16_t(0xD800), u'b', char16_t(0xDFFF)};
    EXPECT_EQ(document->LogW(lgGeneral, ltWarning, text), 1);
    ASSERT_TRUE(document->WaitSent(kWait));
    EXPECT_EQ(LogServiceEntries(FBus.StateHome()), std::vector<std::string>{"type 2 group 3: a\uFFFDb\uFFFD"});
}

// While the service is stopped the caller never waits and the messages wait
// in the queue; once it resumes it gets every one, in order, in the same
// session.
TEST_F(LogSystemOnBusTest, ServiceThatStopsIsUsedAgainOnceItResumes)
{
    const ComPtr<TLogSystem> document = JoinedDocument();
    ASSERT_EQ(document->LogW(lgGeneral, ltInformation, u"before"), 1);
    ASSERT_TRUE(document->WaitSent(kWait));
    const pid_t server = Service();
    ASSERT_GT(server, 0);

    ASSERT_EQ(kill(server, SIGSTOP), 0);
    const std::vector<std::string> whileStopped = Numbered("while stopped", 30);
    EXPECT_LE(LogMeasured(*document, whileStopped, "service stopped").Longest, kFreezeBound);
    ASSERT_TRUE(WaitUntil([&] { return document->ServiceState() == TLogServiceQueue::TServiceState::Stalled; }));
    EXPECT_EQ(document->LogW(lgGeneral, ltInformation, u"stalled"), -1) << "not known to answer";

    ASSERT_EQ(kill(server, SIGCONT), 0);
    ASSERT_TRUE(document->WaitSent(kWait));
    EXPECT_EQ(document->LogW(lgGeneral, ltInformation, u"after"), 1);
    ASSERT_TRUE(document->WaitSent(kWait));
    std::vector<std::string> expected{"before"};
    expected.insert(expected.end(), whileStopped.begin(), whileStopped.end());
    expected.push_back("stalled");
    expected.push_back("after");
    EXPECT_EQ(LogServiceEntries(FBus.StateHome()), EntriesOf(expected));
    EXPECT_EQ(Service(), server);
    EXPECT_EQ(document->Statistics().Dropped, 0u);
}

// A program started while the log service is stopped: the join waits on the
// queue's thread, not the caller's, and is tried again until the service
// answers.
TEST_F(LogSystemOnBusTest, ServiceStoppedBeforeTheJoinIsJoinedOnceItResumes)
{
    StartService();
    const pid_t server = Service();
    ASSERT_GT(server, 0);
    ASSERT_EQ(kill(server, SIGSTOP), 0);

    ComPtr<TLogSystem> document;
    const std::vector<std::string> messages = Numbered("from the start", 10);
    const TFreeze start = MeasureFreeze([&] { document = TLogSystem::Create(0, "ZM_Tasks", kQuickRetry); });
    std::printf("[freeze] log document made, service stopped: %lld ms\n", static_cast<long long>(start.Longest.count()));
    EXPECT_LE(start.Longest, kFreezeBound);
    EXPECT_LE(LogMeasured(*document, messages, "service stopped before the join").Longest, kFreezeBound);
    ASSERT_TRUE(WaitUntil([&] { return document->ServiceState() == TLogServiceQueue::TServiceState::Stalled; }));

    ASSERT_EQ(kill(server, SIGCONT), 0);
    ASSERT_TRUE(document->WaitSent(kWait));
    EXPECT_EQ(document->ServiceState(), TLogServiceQueue::TServiceState::Answering);
    EXPECT_EQ(LogServiceEntries(FBus.StateHome()), EntriesOf(messages));
}

// A bus daemon that does not answer holds the queue's thread, never the
// caller; what was handed over reaches the service once the bus answers.
TEST_F(LogSystemOnBusTest, HungBusNeverHoldsTheCaller)
{
    const ComPtr<TLogSystem> document = JoinedDocument();
    ASSERT_EQ(kill(FBus.DaemonPid(), SIGSTOP), 0);
    const std::vector<std::string> messages = Numbered("bus stopped", 30);
    EXPECT_LE(LogMeasured(*document, messages, "bus stopped").Longest, kFreezeBound);
    // The queue's own call has waited its timeout by then.
    ASSERT_TRUE(WaitUntil([&] { return document->ServiceState() == TLogServiceQueue::TServiceState::Stalled; }));
    ASSERT_EQ(kill(FBus.DaemonPid(), SIGCONT), 0);
    ASSERT_TRUE(document->WaitSent(kWait));
    EXPECT_EQ(LogServiceEntries(FBus.StateHome()), EntriesOf(messages));
}

// The user deletes the service's file while it runs: the next line makes a
// new one, so `--follow` and the file see it.
TEST_F(LogSystemOnBusTest, DeletedFileIsMadeAgain)
{
    const ComPtr<TLogSystem> document = JoinedDocument();
    ASSERT_EQ(document->LogW(lgGeneral, ltInformation, u"before"), 1);
    ASSERT_TRUE(document->WaitSent(kWait));
    const fs::path file = FBus.StateHome() / "ZM_LogSystem/LogSystem.log";
    ASSERT_TRUE(fs::remove(file));
    ASSERT_EQ(document->LogW(lgGeneral, ltInformation, u"after"), 1);
    ASSERT_TRUE(document->WaitSent(kWait));
    EXPECT_EQ(LogServiceEntries(FBus.StateHome()), EntriesOf({"after"}));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

} // namespace

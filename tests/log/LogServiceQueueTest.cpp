// The log service's queue against a Work service in-process whose answers
// the test scripts: messages leave in order while the caller never waits, a
// full queue drops, counts and marks the gap, a service that does not answer
// is tried again after a doubling back-off and gets every message that did
// not leave, a join that stalled is tried again while an absent or refusing
// service is not, and the end sends what still waits but never waits for a
// stalled service.
#include "log/LogServiceQueue.h"
#include "log/LogSystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;
using TState = TLogServiceQueue::TServiceState;

constexpr auto kWait = 30s; // bounds a wait on a loaded machine; one that ends sooner costs nothing

// What the scripted service answers and what it received. Each RegisterClient
// takes the next of JoinAnswers, each ToLog the next of Answers (S_OK once a
// script is used up); ToLog waits while the gate is shut.
struct TScript {
    std::mutex Mutex;
    std::condition_variable Changed;
    std::deque<HRESULT> JoinAnswers;
    std::deque<HRESULT> Answers;
    bool GateOpen = true;
    int Joins = 0;
    std::vector<std::u16string> Received; // every ToLog, answered or not
    std::vector<TClock::time_point> Moments;

    void SetGate(bool AOpen)
    {
        std::lock_guard lock(Mutex);
        GateOpen = AOpen;
        Changed.notify_all();
    }
    bool WaitForReceived(std::size_t ACount)
    {
        std::unique_lock lock(Mutex);
        return Changed.wait_for(lock, kWait, [&] { return Received.size() >= ACount; });
    }
    std::vector<std::u16string> ReceivedSoFar()
    {
        std::lock_guard lock(Mutex);
        return Received;
    }
    int JoinsSoFar()
    {
        std::lock_guard lock(Mutex);
        return Joins;
    }
    static HRESULT Next(std::deque<HRESULT>& AAnswers)
    {
        if (AAnswers.empty()) return S_OK;
        const HRESULT answer = AAnswers.front();
        AAnswers.pop_front();
        return answer;
    }
};

class TScriptedWork : public TAutoObject {
public:
    explicit TScriptedWork(TScript& AScript)
    {
        AddMethod(u"RegisterClient", 2, [&AScript](TVariantArgs) {
            std::lock_guard lock(AScript.Mutex);
            ++AScript.Joins;
            const HRESULT answer = TScript::Next(AScript.JoinAnswers);
            if (Failed(answer)) throw EOleSysError(answer, "scripted");
            return TVariant(1);
        });
        AddMethod(u"ToLog", 3, [&AScript](TVariantArgs AArgs) {
            std::unique_lock lock(AScript.Mutex);
            AScript.Received.push_back(AArgs[2].Value.AsString());
            AScript.Moments.push_back(TClock::now());
            AScript.Changed.notify_all();
            AScript.Changed.wait(lock, [&] { return AScript.GateOpen; });
            const HRESULT answer = TScript::Next(AScript.Answers);
            if (Failed(answer)) throw EOleSysError(answer, "scripted");
            return TVariant();
        });
    }
};

class LogServiceQueueTest : public ::testing::Test {
protected:
    std::unique_ptr<TLogServiceQueue> NewQueue(TLogServiceRetry ARetry = {20ms, 80ms},
                                               std::size_t ACapacity = TLogServiceQueue::kCapacity)
    {
        return std::make_unique<TLogServiceQueue>(
            [] { return std::make_unique<TClient_LogSystem>(LogServiceBit(smWork), 1, "ZM_Tasks"); }, ARetry,
            ACapacity);
    }
    static bool Push(TLogServiceQueue& AQueue, std::u16string AText)
    {
        return AQueue.Push(lgGeneral, ltInformation, std::move(AText)).has_value();
    }
    static bool WaitForState(const TLogServiceQueue& AQueue, TState AState)
    {
        const auto deadline = TClock::now() + kWait;
        while (AQueue.State() != AState)
            if (TClock::now() > deadline) return false;
            else std::this_thread::sleep_for(1ms);
        return true;
    }

    TScript FScript;
    std::optional<TClassRegistration> FService{std::in_place, GUID{}, kLogServiceWorkProgId,
                                               [this]() -> ComPtr<IUnknown> {
                                                   return ComPtr<IUnknown>(
                                                       static_cast<IAutomation*>(new TScriptedWork(FScript)));
                                               }};
};

TEST_F(LogServiceQueueTest, MessagesLeaveInOrderWhileTheCallerNeverWaits)
{
    FScript.SetGate(false);
    const auto queue = NewQueue();
    std::vector<std::u16string> sent;
    for (int i = 0; i < 20; ++i) {
        sent.push_back(u"message " + std::u16string(1, char16_t(u'a' + i)));
        EXPECT_TRUE(Push(*queue, sent.back())) << "taken while the service holds every call";
    }
    FScript.SetGate(true);
    ASSERT_TRUE(queue->WaitSent(kWait));
    EXPECT_EQ(FScript.ReceivedSoFar(), sent);
    EXPECT_EQ(queue->Statistics().Sent, 20u);
    EXPECT_EQ(queue->State(), TState::Answering);
}

TEST_F(LogServiceQueueTest, FullQueueDropsCountsAndMarksTheGap)
{
    FScript.SetGate(false);
    const auto queue = NewQueue({20ms, 80ms}, 4);
    ASSERT_TRUE(Push(*queue, u"in flight"));
    ASSERT_TRUE(FScript.WaitForReceived(1));
    std::vector<bool> taken;
    for (int i = 1; i <= 6; ++i) taken.push_back(Push(*queue, u"queued " + std::u16string(1, char16_t(u'0' + i))));
    EXPECT_EQ(taken, (std::vector<bool>{true, true, true, true, false, false}));
    EXPECT_EQ(queue->Statistics().Dropped, 2u);

    FScript.SetGate(true);
    ASSERT_TRUE(queue->WaitSent(kWait));
    ASSERT_TRUE(Push(*queue, u"after the gap"));
    ASSERT_TRUE(queue->WaitSent(kWait));
    EXPECT_EQ(FScript.ReceivedSoFar(),
              (std::vector<std::u16string>{
                  u"in flight", u"queued 1", u"queued 2", u"queued 3", u"queued 4",
                  u"Сообщений, не переданных системе логирования (очередь была заполнена): 2", u"after the gap"}));
}

// A call that timed out may have reached the service and is not sent again;
// one that never left is, once the service answers.
TEST_F(LogServiceQueueTest, StalledServiceIsTriedAgainAfterADoublingBackoff)
{
    FScript.Answers = {RPC_E_TIMEOUT, RPC_S_SERVER_UNAVAILABLE, RPC_S_SERVER_UNAVAILABLE, RPC_S_SERVER_UNAVAILABLE};
    const auto queue = NewQueue({20ms, 60ms});
    ASSERT_TRUE(Push(*queue, u"one"));
    ASSERT_TRUE(Push(*queue, u"two"));
    ASSERT_TRUE(FScript.WaitForReceived(5));
    ASSERT_TRUE(queue->WaitSent(kWait));

    EXPECT_EQ(FScript.ReceivedSoFar(), (std::vector<std::u16string>{u"one", u"two", u"two", u"two", u"two"}));
    const TLogServiceStatistics statistics = queue->Statistics();
    EXPECT_EQ(statistics.Sent, 1u);
    EXPECT_EQ(statistics.Unconfirmed, 1u);
    EXPECT_EQ(statistics.Retries, 4u);
    EXPECT_EQ(queue->State(), TState::Answering);
    // Each try waited at least its back-off: 20, 40, 60 and 60 ms (the longest).
    const std::vector<std::chrono::milliseconds> backoffs = {20ms, 40ms, 60ms, 60ms};
    std::lock_guard lock(FScript.Mutex);
    for (std::size_t i = 0; i < backoffs.size(); ++i)
        EXPECT_GE(FScript.Moments[i + 1] - FScript.Moments[i], backoffs[i]) << "try " << i + 1;
}

TEST_F(LogServiceQueueTest, JoinThatStalledIsTriedAgainWithTheMessagesThatWaited)
{
    FScript.JoinAnswers = {RPC_E_TIMEOUT};
    const auto queue = NewQueue();
    ASSERT_TRUE(Push(*queue, u"waited for the join"));
    ASSERT_TRUE(queue->WaitSent(kWait));
    EXPECT_EQ(FScript.JoinsSoFar(), 2);
    EXPECT_EQ(FScript.ReceivedSoFar(), std::vector<std::u16string>{u"waited for the join"});
}

TEST_F(LogServiceQueueTest, AbsentOrRefusingServiceIsNotTriedAgainAndTakesNothing)
{
    struct TCase {
        const char* Name;
        bool Registered;
        HRESULT JoinAnswer;
        int Joins;
    };
    for (const TCase& c : {TCase{"refuses the client", true, E_ACCESSDENIED, 1}, TCase{"not installed", false, S_OK, 0}}) {
        SCOPED_TRACE(c.Name);
        FScript.Joins = 0;
        FScript.JoinAnswers = {c.JoinAnswer};
        if (!c.Registered) FService.reset();
        const auto queue = NewQueue();
        ASSERT_TRUE(WaitForState(*queue, TState::Absent));
        EXPECT_FALSE(Push(*queue, u"nobody takes it"));
        std::this_thread::sleep_for(100ms); // several back-offs
        EXPECT_EQ(FScript.JoinsSoFar(), c.Joins);
        EXPECT_TRUE(FScript.ReceivedSoFar().empty());
        EXPECT_TRUE(queue->WaitSent(kWait));
    }
}

TEST_F(LogServiceQueueTest, EndSendsWhatStillWaits)
{
    constexpr std::size_t kMessages = 50;
    {
        const auto queue = NewQueue();
        for (std::size_t i = 0; i < kMessages; ++i) ASSERT_TRUE(Push(*queue, u"last words"));
    }
    EXPECT_EQ(FScript.ReceivedSoFar().size(), kMessages);
}

TEST_F(LogServiceQueueTest, EndDoesNotWaitForAStalledService)
{
    FScript.Answers = {RPC_E_TIMEOUT};
    auto queue = NewQueue({60s, 60s});
    ASSERT_TRUE(Push(*queue, u"timed out"));
    ASSERT_TRUE(WaitForState(*queue, TState::Stalled));
    ASSERT_TRUE(Push(*queue, u"waits for the back-off"));
    const auto start = TClock::now();
    queue.reset();
    EXPECT_LT(TClock::now() - start, 30s) << "the end waited for the back-off";
    EXPECT_EQ(FScript.ReceivedSoFar(), std::vector<std::u16string>{u"timed out"});
}

} // namespace

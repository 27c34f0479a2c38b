/*
 * Hands formatted log messages from the callers' threads to one sending thread through a bounded
 * queue. Push adds at the back without calling the service; Run makes the client, then loops over
 * WaitForWork, Retry and SendNext. The queue, FState and the counters are shared under FMutex,
 * which is released around calls to the client so that callers can go on pushing. Apart from Run,
 * the private methods expect that lock to be held.
 */
#include "log/LogServiceQueue.h"

#include "log/LogSystem.h"
#include "platform/AnsiText.h"
#include "platform/Format.h"
#include "platform/NeverRaises.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

// Written where the gap is, so the service's log says what it misses.
constexpr std::u16string_view kGapNotice = u"Сообщений, не переданных системе логирования (очередь была заполнена): %d";

} // namespace

// A capacity below 2 is raised to 2: Push needs two free places to close a gap, so with one place
// a first drop would block the queue for good.
TLogServiceQueue::TLogServiceQueue(TJoin AJoin, TLogServiceRetry ARetry, std::size_t ACapacity)
    : FJoin(std::move(AJoin)), FRetry(ARetry), FCapacity(std::max<std::size_t>(ACapacity, 2)),
      FBackoff(ARetry.First), FThread([this] { Run(); })
{
}

TLogServiceQueue::~TLogServiceQueue()
{
    {
        std::lock_guard lock(FMutex);
        FStop = true;
        FStopBy = TClock::now() + kDrainLimit;
    }
    FChanged.notify_all();
    FThread.join();
}

std::optional<TLogServiceQueue::TServiceState> TLogServiceQueue::Push(TLogGroupMessage AGroup, TLogTypeMessage AType,
                                                                      std::u16string AText)
{
    bool wasEmpty = false;
    TServiceState state;
    {
        std::lock_guard lock(FMutex);
        state = FState;
        if (FState == TServiceState::Absent || FStop) return std::nullopt;
        wasEmpty = FQueue.empty();
        // The notice goes in only together with the message after it. With a capacity of 1000,
        // after a drop messages are refused until 998 or fewer wait; at 999 one more would fit,
        // but it would stand where the gap is still untold.
        if (FGap > 0 && FQueue.size() + 2 <= FCapacity) {
            const std::int32_t gap = static_cast<std::int32_t>(
                std::min<std::uint64_t>(FGap, std::numeric_limits<std::int32_t>::max()));
            FQueue.push_back({lgGeneral, ltWarning, Format(kGapNotice, {gap})});
            FGap = 0;
        }
        if (FGap > 0 || FQueue.size() >= FCapacity) {
            NoteDropped();
            return std::nullopt;
        }
        FQueue.push_back({AGroup, AType, std::move(AText)});
    }
    // A sender that is busy comes back for the queue by itself.
    if (wasEmpty) FChanged.notify_all();
    return state;
}

void TLogServiceQueue::NoteDropped()
{
    ++FStatistics.Dropped;
    ++FGap;
    if (FToldDrops) return;
    FToldDrops = true;
    std::fputs("The log service does not keep up: messages to it are dropped and counted in its log\n", stderr);
}

TLogServiceQueue::TServiceState TLogServiceQueue::State() const
{
    std::lock_guard lock(FMutex);
    return FState;
}

bool TLogServiceQueue::WaitSent(std::chrono::milliseconds ALimit) const
{
    std::unique_lock lock(FMutex);
    return FChanged.wait_for(lock, ALimit, [this] {
        // SendNext takes a message out before its call, so an empty queue alone does not mean that
        // it has left; FInFlight covers that time.
        return FState == TServiceState::Absent || (FState != TServiceState::Joining && FQueue.empty() && !FInFlight);
    });
}

TLogServiceStatistics TLogServiceQueue::Statistics() const
{
    std::lock_guard lock(FMutex);
    return FStatistics;
}

void TLogServiceQueue::Run()
{
    std::unique_ptr<TClient_LogSystem> client;
    NeverRaises([&] { client = FJoin(); });
    std::unique_lock lock(FMutex);
    if (client) Joined(*client);
    else FState = TServiceState::Absent;
    if (FState == TServiceState::Absent) {
        FStatistics.Lost += FQueue.size();
        FQueue.clear();
    }
    FChanged.notify_all();
    // A null client means Absent, for which WaitForWork answers false, so the loop does not
    // dereference it.
    while (WaitForWork(lock)) {
        const TServiceState before = FState;
        if (FState == TServiceState::Stalled) Retry(lock, *client);
        else SendNext(lock, *client);
        // Waiters care only for an empty queue or a new state; waking them
        // for every message would cost each message a switch of threads.
        if (FQueue.empty() || FState != before) FChanged.notify_all();
    }
    lock.unlock();
    client.reset();
}

void TLogServiceQueue::Joined(const TClient_LogSystem& AClient)
{
    const HRESULT status = AClient.WorkStatus();
    if (Succeeded(status)) {
        FJoined = true;
        FState = TServiceState::Answering;
        FBackoff = FRetry.First;
    } else if (IsServerStall(status)) {
        Stall();
    } else {
        FState = TServiceState::Absent;
    }
}

// Failing counts as able to send: an error costs one message and brings no back-off.
bool TLogServiceQueue::CanSend() const
{
    return (FState == TServiceState::Answering || FState == TServiceState::Failing) && !FQueue.empty();
}

// A retry needs something to try: the join, or a message waiting.
bool TLogServiceQueue::RetryDue() const
{
    return FState == TServiceState::Stalled && (!FJoined || !FQueue.empty()) && TClock::now() >= FNextTry;
}

bool TLogServiceQueue::WaitForWork(std::unique_lock<std::mutex>& ALock)
{
    for (;;) {
        // Tested before anything else, so a stalled service ends the drain at once instead of
        // holding the destructor for a back-off.
        if (FStop) return CanSend() && TClock::now() < FStopBy;
        if (FState == TServiceState::Absent) return false;
        if (CanSend() || RetryDue()) return true;
        // With nothing to try the wait has no time limit; waiting until an FNextTry already past
        // would make this loop spin.
        const bool timed = FState == TServiceState::Stalled && (!FJoined || !FQueue.empty());
        if (timed) FChanged.wait_until(ALock, FNextTry);
        else FChanged.wait(ALock);
    }
}

void TLogServiceQueue::Retry(std::unique_lock<std::mutex>& ALock, TClient_LogSystem& AClient)
{
    ++FStatistics.Retries;
    // RetryDue has made sure that a message waits when FJoined is set, as SendNext needs one at
    // the front.
    if (FJoined) {
        SendNext(ALock, AClient);
        return;
    }
    ALock.unlock();
    AClient.JoinStalled();
    ALock.lock();
    Joined(AClient);
    if (FState == TServiceState::Absent) {
        FStatistics.Lost += FQueue.size();
        FQueue.clear();
    }
}

void TLogServiceQueue::SendNext(std::unique_lock<std::mutex>& ALock, TClient_LogSystem& AClient)
{
    TMessage message = std::move(FQueue.front());
    FQueue.pop_front();
    FInFlight = true;
    ALock.unlock();
    const HRESULT status = AClient.Send(message.Group, message.Type, message.Text);
    ALock.lock();
    FInFlight = false;
    if (Succeeded(status)) {
        ++FStatistics.Sent;
        FState = TServiceState::Answering;
        FBackoff = FRetry.First;
    } else if (status == RPC_S_SERVER_UNAVAILABLE) {
        // Back at the front, so the order holds. Push may have filled the freed place during the
        // call, so the queue can hold one more than FCapacity, 1001 for 1000.
        FQueue.push_front(std::move(message)); // it never left
        Stall();
    } else if (status == RPC_E_TIMEOUT) {
        ++FStatistics.Unconfirmed;
        Stall();
    } else {
        ++FStatistics.Lost;
        FState = TServiceState::Failing;
    }
}

void TLogServiceQueue::Stall()
{
    FState = TServiceState::Stalled;
    // The delay is used before it is doubled: by default 5, 10, 20, 40, then 60 s, until an
    // answered call sets it back to the first.
    FNextTry = TClock::now() + FBackoff;
    FBackoff = std::min(FBackoff * 2, FRetry.Longest);
}

#pragma once
// The road of the log service's messages: they are handed over without
// waiting and leave in order on a thread of their own, which first joins the
// service (makes the client). No state of the service or of the bus makes
// the caller wait.
//
// - Bounded: when the queue is full a message is dropped and counted; the
//   first drop is told on standard error, and the service gets the count of
//   dropped messages where the gap is, as soon as the queue takes messages
//   again.
// - A service that does not answer (a call timed out, or it was found not
//   answering) is tried again after a back-off, 5 s doubling to a minute;
//   meanwhile the messages wait. A message whose call timed out may have
//   reached the service and is not sent twice; one that was not sent is.
// - A service that is absent (not installed) or refused the client is not
//   tried again, as designed: its messages are not taken.
// - A service that fails a message (answers an error) loses it and gets the
//   next one.
#include "log/unGlobals.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class TClient_LogSystem;

struct TLogServiceRetry {
    std::chrono::milliseconds First{5000};
    std::chrono::milliseconds Longest{60000};
};

struct TLogServiceStatistics {
    std::uint64_t Sent = 0;        // answered by the service
    std::uint64_t Unconfirmed = 0; // left, but the service did not answer in time
    std::uint64_t Lost = 0;        // failed by the service, or waiting when it turned out absent
    std::uint64_t Dropped = 0;     // not taken: the queue was full
    std::uint64_t Retries = 0;     // tries after a back-off
};

class TLogServiceQueue {
public:
    static constexpr std::size_t kCapacity = 1000;
    // How long the end waits for messages still queued to leave.
    static constexpr std::chrono::milliseconds kDrainLimit{2000};

    // Makes the client, which joins the service; runs on the queue's thread.
    using TJoin = std::function<std::unique_ptr<TClient_LogSystem>()>;

    // What is known of the service.
    enum class TServiceState {
        Joining,   // the client is being made
        Answering, // the last call was answered
        Stalled,   // it did not answer; tried again after the back-off
        Failing,   // it answered the last call with an error
        Absent,    // no Work service: not installed, or it refused the client
    };

    explicit TLogServiceQueue(TJoin AJoin, TLogServiceRetry ARetry = {}, std::size_t ACapacity = kCapacity);
    // Sends what waits while the service answers, for kDrainLimit and the
    // call under way at most, then ends the thread and the client.
    ~TLogServiceQueue();

    TLogServiceQueue(const TLogServiceQueue&) = delete;
    TLogServiceQueue& operator=(const TLogServiceQueue&) = delete;

    // Hands one formatted message over, without waiting. Answers what was
    // known of the service when the message was taken; nothing when it will
    // not be sent: the service is absent, or the queue is full.
    std::optional<TServiceState> Push(TLogGroupMessage AGroup, TLogTypeMessage AType, std::u16string AText);
    TServiceState State() const;
    // Waits until every message handed over so far has left or was given
    // up, at most ALimit; true when so.
    bool WaitSent(std::chrono::milliseconds ALimit) const;
    TLogServiceStatistics Statistics() const;

private:
    using TClock = std::chrono::steady_clock;
    struct TMessage {
        TLogGroupMessage Group;
        TLogTypeMessage Type;
        std::u16string Text;
    };

    void Run();
    void Joined(const TClient_LogSystem& AClient);
    // Waits for the next thing to do; false when the thread is to end.
    bool WaitForWork(std::unique_lock<std::mutex>& ALock);
    void Retry(std::unique_lock<std::mutex>& ALock, TClient_LogSystem& AClient);
    void SendNext(std::unique_lock<std::mutex>& ALock, TClient_LogSystem& AClient);
    void Stall();
    bool CanSend() const;
    bool RetryDue() const;
    void NoteDropped();

    const TJoin FJoin;
    const TLogServiceRetry FRetry;
    const std::size_t FCapacity;

    mutable std::mutex FMutex;
    mutable std::condition_variable FChanged;
    std::deque<TMessage> FQueue;
    bool FInFlight = false;
    bool FJoined = false; // Work was obtained at least once
    TServiceState FState = TServiceState::Joining;
    std::chrono::milliseconds FBackoff;
    TClock::time_point FNextTry;
    std::uint64_t FGap = 0; // dropped since the queue last took a message
    bool FToldDrops = false;
    bool FStop = false;
    TClock::time_point FStopBy;
    TLogServiceStatistics FStatistics;

    std::thread FThread; // last: starts once everything above is ready
};

#pragma once
// Lines logged on other threads wait here until the window's thread takes
// them: widgets may only be touched on their own thread. Any thread may post;
// the first line of a batch asks the window, by a queued call of one of its
// methods, to take the batch at the next turn of its event loop. The window
// closes the inbox when it goes; from then on lines are refused.
//
// The inbox never holds more than its capacity: when a line would exceed it
// the window is to be cleared first and the waiting lines are dropped, as
// the window's own cap would have cleared them away.
#include "platform/LogMessage.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class QObject;

// One line made on another thread: its text already carries its time.
struct TQueuedLine {
    TLogTypeMessage Type = ltNone;
    std::int32_t Id = 0;
    std::int32_t ParentId = 0;
    std::u16string Text;
};

struct TInboxBatch {
    bool ClearFirst = false;
    std::vector<TQueuedLine> Lines; // oldest first
};

class TLineInbox {
public:
    // AMethod names a method of AReceiver that Qt can call by name (a slot or
    // an invokable), which takes the batch with Take.
    TLineInbox(QObject* AReceiver, const char* AMethod, std::size_t ACapacity);

    // False once the inbox is closed.
    bool Post(TQueuedLine ALine);
    // What waits, on the receiver's thread.
    TInboxBatch Take();
    // True while lines wait: a cheap look before a Take.
    bool Waiting() const { return FWaitingFlag.load(std::memory_order_acquire); }
    // On the receiver's thread, before it goes.
    void Close();

    TLineInbox(const TLineInbox&) = delete;
    TLineInbox& operator=(const TLineInbox&) = delete;

private:
    std::mutex FMutex;
    QObject* FReceiver; // none once closed
    const char* FMethod;
    std::size_t FCapacity;
    TInboxBatch FWaiting;
    bool FTakeAsked = false;
    std::atomic<bool> FWaitingFlag{false};
};

#include "logwindow/LineInbox.h"

#include <QMetaObject>
#include <QObject>

#include <utility>

TLineInbox::TLineInbox(QObject* AReceiver, const char* AMethod, std::size_t ACapacity)
    : FReceiver(AReceiver), FMethod(AMethod), FCapacity(ACapacity)
{
}

bool TLineInbox::Post(TQueuedLine ALine)
{
    const std::lock_guard lock(FMutex);
    if (!FReceiver) return false;
    if (FWaiting.Lines.size() >= FCapacity) {
        FWaiting.Lines.clear();
        FWaiting.ClearFirst = true;
    }
    FWaiting.Lines.push_back(std::move(ALine));
    FWaitingFlag.store(true, std::memory_order_release);
    // Asked under the lock, so the receiver cannot close in between; a request
    // that could not be queued is asked again with the next line.
    if (!FTakeAsked) FTakeAsked = QMetaObject::invokeMethod(FReceiver, FMethod, Qt::QueuedConnection);
    return true;
}

TInboxBatch TLineInbox::Take()
{
    const std::lock_guard lock(FMutex);
    FTakeAsked = false;
    FWaitingFlag.store(false, std::memory_order_relaxed);
    return std::exchange(FWaiting, {});
}

void TLineInbox::Close()
{
    const std::lock_guard lock(FMutex);
    FReceiver = nullptr;
    FWaiting = {};
    FWaitingFlag.store(false, std::memory_order_relaxed);
}

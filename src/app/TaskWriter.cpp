#include "app/TaskWriter.h"

#include <utility>

TTaskWriter::TTaskWriter(TWrite AWrite, std::function<void()> AWritten)
    : FWrite(std::move(AWrite)), FWritten(std::move(AWritten)), FThread([this] { Run(); })
{
}

TTaskWriter::~TTaskWriter()
{
    {
        const std::lock_guard lock(FLock);
        FStop = true;
    }
    FWake.notify_all();
    FThread.join();
}

void TTaskWriter::Write(TTaskFileSnapshot ASnapshot, std::uint64_t ARevision, bool AEmergencyCopy,
                        std::string AIdentities)
{
    {
        const std::lock_guard lock(FLock);
        FWaiting = TJob{std::move(ASnapshot), ARevision, AEmergencyCopy, std::move(AIdentities)};
    }
    FWake.notify_all();
}

void TTaskWriter::Wait()
{
    std::unique_lock lock(FLock);
    FWake.wait(lock, [this] { return !FWaiting && !FBusy; });
}

std::vector<TTaskWriter::TDone> TTaskWriter::TakeDone()
{
    const std::lock_guard lock(FLock);
    return std::exchange(FDone, {});
}

void TTaskWriter::SetBeforeWrite(std::function<void(std::string_view)> AHook)
{
    const std::lock_guard lock(FLock);
    FBeforeWrite = std::move(AHook);
}

void TTaskWriter::Run()
{
    std::unique_lock lock(FLock);
    while (true) {
        FWake.wait(lock, [this] { return FWaiting || FStop; });
        if (!FWaiting) return; // stopped, with everything written
        TJob job = std::move(*FWaiting);
        FWaiting.reset();
        FBusy = true;
        const std::function<void(std::string_view)> beforeWrite = FBeforeWrite;
        lock.unlock();
        if (beforeWrite) beforeWrite(job.Snapshot.Text());
        TDone done{FWrite(job.Snapshot.Text(), job.Identities, job.EmergencyCopy), job.Revision};
        job = {}; // the text goes back before the owner hears of it
        lock.lock();
        FDone.push_back(std::move(done));
        if (FWritten) {
            lock.unlock();
            FWritten();
            lock.lock();
        }
        FBusy = false;
        FWake.notify_all();
    }
}

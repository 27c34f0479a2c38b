/*
 * Runs one thread that takes jobs from a single waiting place, writes them through the callbacks
 * it was given and collects a report of each. FLock guards the waiting job, the flags, the reports
 * and the hook, and is released while a callback runs. FWake serves both the thread and Wait,
 * hence notify_all.
 */
#include "app/TaskWriter.h"

#include <utility>

TTaskWriter::TTaskWriter(TWrite AWrite, TWriteSide AWriteSide, std::function<void()> AWritten)
    : FWrite(std::move(AWrite)), FWriteSide(std::move(AWriteSide)), FWritten(std::move(AWritten)),
      FThread([this] { Run(); })
{
}

TTaskWriter::~TTaskWriter()
{
    {
        // FStop is set under the lock so the thread cannot miss it between its test and its sleep.
        const std::lock_guard lock(FLock);
        FStop = true;
    }
    FWake.notify_all();
    FThread.join();
}

void TTaskWriter::Write(TTaskFileSnapshot ASnapshot, std::uint64_t ARevision, bool AEmergencyCopy,
                        TLargeText AIdentities, std::uint64_t ASideRevision)
{
    {
        const std::lock_guard lock(FLock);
        // A replaced job leaves no report: with revision 5 being written, 6 and then 7 handed
        // over, the reports are for 5 and 7.
        FWaiting = TJob{std::move(ASnapshot), ARevision, AEmergencyCopy, std::move(AIdentities), ASideRevision, false};
    }
    FWake.notify_all();
}

void TTaskWriter::WriteSide(TLargeText AIdentities, std::uint64_t ASideRevision)
{
    {
        const std::lock_guard lock(FLock);
        if (FWaiting && !FWaiting->SideOnly) { // its task text still has to be written
            FWaiting->Identities = std::move(AIdentities);
            FWaiting->SideRevision = ASideRevision;
        } else {
            FWaiting = TJob{{}, 0, false, std::move(AIdentities), ASideRevision, true};
        }
    }
    FWake.notify_all();
}

// Must not be called from a callback on the writer's thread: FBusy stays true until that callback
// returns.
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
        // Set under the same lock that empties FWaiting, so Wait never sees an idle writer with a
        // job in hand.
        FBusy = true;
        const std::function<void(std::string_view)> beforeWrite = FBeforeWrite;
        lock.unlock();
        if (beforeWrite && !job.SideOnly) beforeWrite(job.Snapshot.Text());
        TDone done{Do(job), job.Revision, job.SideRevision, job.SideOnly};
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

TTaskSaveResult TTaskWriter::Do(const TJob& AJob) const
{
    if (!AJob.SideOnly) return FWrite(AJob.Snapshot.Text(), AJob.Identities, AJob.EmergencyCopy);
    return FWriteSide ? FWriteSide(AJob.Identities) : TTaskSaveResult{};
}

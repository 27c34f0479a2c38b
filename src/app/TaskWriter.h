#pragma once
// The task file's one writer: a thread of its own that writes the texts
// handed to it, one at a time. A text handed over while another is written
// waits; a newer one takes the place of the one waiting, since it holds
// every change the older one held. So a burst of saves costs the write under
// way and one more, and no two writes ever run at once. A job may also be the
// side file's alone (state only it holds changed): it never touches the task
// file, and a whole save waiting takes its newer side text instead.
#include "app/TaskFileText.h"
#include "app/zmProgramTasks.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

class TTaskWriter {
public:
    // Writes one text; AEmergencyCopy: the emergency copy takes the tasks
    // when the file cannot. Runs on the writer's thread.
    // AIdentities: the side file's text, written after the task file (empty: none).
    using TWrite = std::function<TTaskSaveResult(std::string_view AText, std::string_view AIdentities, bool AEmergencyCopy)>;
    // Writes the side file alone; what it did is in IdentitiesErrno and
    // IdentitiesPath. Runs on the writer's thread.
    using TWriteSide = std::function<TTaskSaveResult(std::string_view AIdentities)>;

    struct TDone {
        TTaskSaveResult Report;
        std::uint64_t Revision = 0;     // the task list's revision the text was made at
        std::uint64_t SideRevision = 0; // the side file's state's revision its text was made at
        bool SideOnly = false;          // the task file was left alone
    };

    // AWritten is called on the writer's thread after each write, so its
    // owner can come and take what was done.
    TTaskWriter(TWrite AWrite, TWriteSide AWriteSide, std::function<void()> AWritten);
    // Writes what was handed over and not yet written, then ends the thread.
    ~TTaskWriter();
    TTaskWriter(const TTaskWriter&) = delete;
    TTaskWriter& operator=(const TTaskWriter&) = delete;

    void Write(TTaskFileSnapshot ASnapshot, std::uint64_t ARevision, bool AEmergencyCopy = true,
               TLargeText AIdentities = {}, std::uint64_t ASideRevision = 0);
    // The side file alone: a whole save waiting takes AIdentities in place
    // of its own; otherwise it waits as a job of its own.
    void WriteSide(TLargeText AIdentities, std::uint64_t ASideRevision);
    // Blocks until every text handed over is written and its owner told.
    void Wait();
    // The writes done since the last call, in the order they were done.
    std::vector<TDone> TakeDone();

    // For tests: runs on the writer's thread before each write, with its
    // text, so a test can make a write slow or look at what it writes.
    void SetBeforeWrite(std::function<void(std::string_view)> AHook);

private:
    struct TJob {
        TTaskFileSnapshot Snapshot; // held until written: its text cannot change meanwhile
        std::uint64_t Revision = 0;
        bool EmergencyCopy = true;
        TLargeText Identities;
        std::uint64_t SideRevision = 0;
        bool SideOnly = false;
    };

    void Run();
    TTaskSaveResult Do(const TJob& AJob) const;

    TWrite FWrite;
    TWriteSide FWriteSide;
    std::function<void()> FWritten;
    std::mutex FLock;
    std::condition_variable FWake;
    std::optional<TJob> FWaiting;
    bool FBusy = false;
    bool FStop = false;
    std::vector<TDone> FDone;
    std::function<void(std::string_view)> FBeforeWrite;
    std::thread FThread; // last: started once everything above is there
};

#pragma once
// The task file's one writer: a thread of its own that writes the texts
// handed to it, one at a time. A text handed over while another is written
// waits; a newer one takes the place of the one waiting, since it holds
// every change the older one held. So a burst of saves costs the write under
// way and one more, and no two writes ever run at once.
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

    struct TDone {
        TTaskSaveResult Report;
        std::uint64_t Revision = 0; // the task list's revision the text was made at
    };

    // AWritten is called on the writer's thread after each write, so its
    // owner can come and take what was done.
    TTaskWriter(TWrite AWrite, std::function<void()> AWritten);
    // Writes what was handed over and not yet written, then ends the thread.
    ~TTaskWriter();
    TTaskWriter(const TTaskWriter&) = delete;
    TTaskWriter& operator=(const TTaskWriter&) = delete;

    void Write(TTaskFileSnapshot ASnapshot, std::uint64_t ARevision, bool AEmergencyCopy = true,
               std::string AIdentities = {});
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
        std::string Identities;
    };

    void Run();

    TWrite FWrite;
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

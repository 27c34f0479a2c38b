#pragma once
// When the tasks reach their file: every confirmed change within about a
// second, written away from the user-interface thread from a snapshot made
// on it, and once more at exit. A save that fails puts the tasks into the
// emergency copy and tells the user at once, who can retry.
#include "app/zmProgramTasks.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

class QWidget;

// Where the tasks are when the program ends.
enum class TTasksKept {
    InFile,          // in their file (or unchanged there)
    InEmergencyCopy, // only in the emergency copy
    Nowhere,         // nowhere: the user was told, or nobody was there to tell
    StayOpen,        // the user went back to the window to set things right
};
// The process's exit code for it: 0 in the file, 2 in the emergency copy
// only, 3 nowhere.
int ExitCodeOf(TTasksKept AKept);

class TTaskSaving : public QObject {
    Q_OBJECT
public:
    // Boxes appear over AWindow; AProgram outlives this object.
    TTaskSaving(TZMProgramTasks& AProgram, QWidget* AWindow);
    ~TTaskSaving() override; // waits for a write under way

    // How long a confirmed change waits, so a burst of commands is one save.
    static constexpr int kDelayMs = 500;

    // A confirmed change of the list: it is saved within about a second.
    void Changed();
    // True while a confirmed change has not reached the file.
    bool Unsaved() const { return FChanges != FSaved; }

    // The exit's save: waits for a write under way, then saves. A failure
    // is asked about (retry, leave, go back) when AAsk and somebody can
    // answer; otherwise the emergency copy and the log are all there is.
    // With nothing unsaved the file is still written as designed, unless it
    // was changed on disk meanwhile (that version is then the newer one),
    // and a failure to do so is only logged: the tasks are on disk already.
    TTasksKept SaveForExit(bool AAsk = true);

    // What the load had to say, told once in one box.
    void TellLoadReport();

private:
    struct TDone {
        TTaskSaveResult Report;
        std::uint64_t Changes = 0;
    };

    void StartWrite();
    void CollectWrite();
    // Ends the write under way and finishes it; what it did, if it was one.
    std::optional<TDone> WaitForWrite();
    // The log, the counters, and for a change on disk a note to the user.
    void Finish(const TTaskSaveResult& AReport, std::uint64_t AChanges);
    TTaskSaveResult SaveNow();
    // After a failed background save: asks once per run of failures.
    void AskAfterFailure(TTaskSaveResult AReport);

    TZMProgramTasks& FProgram;
    QWidget* FWindow;
    QTimer FTimer;
    std::thread FWriter;
    std::mutex FDoneLock;
    std::optional<TDone> FDone;
    std::uint64_t FChanges = 0; // confirmed changes so far
    std::uint64_t FSaved = 0;   // the changes the file holds
    bool FWriting = false;
    bool FAsking = false;
    bool FFailureTold = false;
    bool FMayTell = true;
};

#pragma once
// When the tasks reach their file: every change of the task list (it tells
// this object of each) within about a second, written by the task file's one
// writer from a snapshot made on the user-interface thread, and once more at
// exit. A save that fails puts the tasks into the emergency copy and tells
// the user at once, who can retry. State only the identities' side file holds
// (a sync's, a reminder's) is written to the side file alone, once the task
// file holds the list: its failure is only logged and retried at the next
// save, and it never counts as unsaved tasks.
#include "app/TaskWriter.h"
#include "app/zmProgramTasks.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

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

class TTaskSaving : public QObject, private TTaskListObserver {
    Q_OBJECT
public:
    // Boxes appear over AWindow; AProgram and its task list outlive this
    // object, which watches the list from now on.
    TTaskSaving(TZMProgramTasks& AProgram, QWidget* AWindow);
    ~TTaskSaving() override; // writes what was handed to the writer

    // How long a change waits, so a burst of commands is one save.
    static constexpr int kDelayMs = 500;

    // True while the file does not hold the task list as it is.
    bool Unsaved() const;
    // True while the side file does not hold the state only it holds.
    bool SideUnsaved() const;

    // The exit's save: waits for a write under way, then saves. A failure
    // is asked about (retry, leave, go back) when AAsk and somebody can
    // answer; otherwise the emergency copy and the log are all there is.
    // With nothing unsaved the file is still written as designed, unless it
    // was changed on disk meanwhile (that version is then the newer one),
    // and a failure to do so is only logged: the tasks are on disk already.
    // Once the tasks are in their file, the side file follows if need be.
    TTasksKept SaveForExit(bool AAsk = true);

    // What the load had to say, told once in one box.
    void TellLoadReport();

    // Writes the list now and waits for it: what that write did (logged;
    // a change on disk told as after any save).
    TTaskSaveResult SaveNow(bool AEmergencyCopy = true);

    // For tests: runs on the writer's thread before each write, with its text.
    void SetBeforeWrite(std::function<void(std::string_view)> AHook) { FWriter->SetBeforeWrite(std::move(AHook)); }
    // For tests: how long a change waits instead of kDelayMs (a save waiting
    // already is counted anew).
    void SetDelayMs(int AMs) { FTimer.setInterval(AMs); }

signals:
    // A save came back, before any box tells of it.
    void Written(bool ASaved);

private:
    void TasksChanged(const TTaskListChange& AChange) noexcept override;
    std::uint64_t Revision() const;
    std::uint64_t SideRevision() const;
    // The side file alone is due, and not handed to the writer yet.
    bool SideWaiting() const;
    // Hands the list's text to the writer, unless it has it already, or
    // else the side file's alone when that is due.
    void StartWrite();
    void HandTasks();
    void HandSide();
    // The side file alone, waited for; a failure is only logged.
    void SaveSideNow();
    // What the writer did, on this thread; a failure is asked about.
    void CollectWrites();
    // The log, the revision the file holds, and for a change on disk a note
    // to the user. False when the write failed.
    bool Finish(const TTaskWriter::TDone& ADone);
    // What the side file holds after a write.
    void NoteSide(const TTaskWriter::TDone& ADone);
    // After a failed background save: asks once per run of failures.
    void AskAfterFailure(TTaskSaveResult AReport);

    TZMProgramTasks& FProgram;
    QWidget* FWindow;
    QTimer FTimer;
    std::optional<std::uint64_t> FFileRevision; // the list's revision the file holds; none: not the list
    std::optional<std::uint64_t> FHandedRevision; // the last one handed to the writer
    std::optional<std::uint64_t> FSideRevision; // the side state's revision the side file holds; none: a write failed
    std::optional<std::uint64_t> FHandedSideRevision;
    bool FSavedThisSession = false;
    bool FAsking = false;
    bool FFailureTold = false;
    bool FLastFailed = false; // the last save did not reach the file
    bool FMayTell = true;
    std::unique_ptr<TTaskWriter> FWriter; // last: its thread ends before the rest goes
};

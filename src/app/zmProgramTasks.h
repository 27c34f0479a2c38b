#pragma once
// The program object of ZM_Tasks: owns the user's task list and keeps it in
// the task file between runs.
#include "app/EmergencyCopy.h"
#include "app/TaskFile.h"
#include "core/zmProgram.h"
#include "identity/TaskIdentities.h"
#include "tasklist/TaskListModel.h"

#include <cstdint>
#include <memory>
#include <mutex>

class TZMProgramTasks : public TZMProgram {
public:
    std::int32_t TaskCount() const;
    // The task, read-only (changes go through TaskModel); none outside
    // 0..TaskCount-1.
    TTaskView TaskAt(std::int32_t AIndex) const;
    // The user's delete, through the door.
    bool DeleteTask(std::int32_t AIndex);
    // The door to the tasks: every change of the list goes through its
    // operations, which record and announce it. None after DoneObjects.
    TTaskListModel* TaskModel() const { return FTasks.get(); }
    // The tasks' identities (UIDs, last VTODOs, later state), kept in the
    // side file beside the task file. None after DoneObjects.
    TTaskIdentities* Identities() const { return FIdentities.get(); }
    // Reads the task file into the list, then the side file's identities. What the user must be told is kept
    // as LoadReport and goes to the log.
    void LoadTasks();
    const TTaskLoadReport& LoadReport() const { return FLoadReport; }
    // Replaces the task file with the list; true when the file was replaced.
    // A failure leaves the previous file as it was and puts the tasks into
    // the emergency copy; all of it goes to the log.
    [[nodiscard]] bool SaveTasks();

    // A save in two halves, so the writing can leave the user-interface
    // thread: the file's text made from the list (the snapshot, which stays
    // as it is while it is held; tasks unchanged since the last one are
    // copied, not encoded again) ...
    TTaskFileSnapshot TasksSnapshot();
    // ... and the side file's text (empty: none) ...
    TLargeText IdentitiesText() const;
    // ... written to the task file, or, when AEmergencyCopy and the file
    // cannot be written, to the emergency copy; the side file after a task
    // file written (a failure there fails nothing: the next save writes it
    // again). Any thread, nothing logged; a second save waits for the one
    // under way.
    TTaskSaveResult WriteTasksText(std::string_view AText, bool AEmergencyCopy = true,
                                   std::string_view AIdentities = {});
    // The side file alone, when the task file stays as it is.
    [[nodiscard]] TFileStatus WriteIdentitiesText(std::string_view AIdentities);
    // The file's text of the tasks as they are now, made afresh.
    std::string TasksText() const;
    // The log lines of a save (the user-interface thread).
    void LogSaveReport(const TTaskSaveResult& AReport);
    // The log line of a save that reached the file after one that did not.
    void LogSavedAfterFailure();
    // One line of the sync's log (its steps and requests), as it stands.
    void LogLine(TLogTypeMessage AType, const std::u16string& AText) noexcept;

    // The task file was changed on disk since this program last read or
    // wrote it, or could not be read at all. Waits for a save under way.
    bool TaskFileChangedOnDisk() const;
    // Full paths, for what the user is shown.
    std::string TaskFileFullPath() const;
    std::string EmergencyFolder() const { return FEmergencyCopy.Folder(); }

    static constexpr const char* TaskFilePath = "DataBase/tasks.txt";

protected:
    friend class TProgram; // TProgram::Create<TZMProgramTasks>(start)
    explicit TZMProgramTasks(TProgramStart AStart);

    void InitObjects() override; // inherited, then FTasks
    void DoneObjects() override; // FTasks disposed and let go, then inherited

    // The user's tasks, in list order, behind their door.
    std::unique_ptr<TTaskListModel> FTasks;
    std::unique_ptr<TTaskIdentities> FIdentities; // watches FTasks, so it goes first

private:
    void LogLoadReport();
    // The side file's identities for the rows just loaded.
    void LoadIdentities();
    // A log call never throws: a save that failed is still answered.
    void Report(TLogTypeMessage AType, std::u16string_view AFormat, const TParams& AParams) noexcept;

    // Held while the task file is read or written, or its state looked at.
    mutable std::mutex FFileLock;
    TTaskFile FTaskFile{TaskFilePath};
    TTaskLoadReport FLoadReport;
    TEmergencyCopy FEmergencyCopy;
};

// The full form of a path, for what the user and the log are shown.
std::string FullPath(const std::string& APath);

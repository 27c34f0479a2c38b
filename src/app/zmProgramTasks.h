#pragma once
// The program object of ZM_Tasks: owns the user's task list and keeps it in
// the task file between runs.
#include "app/EmergencyCopy.h"
#include "app/TaskFile.h"
#include "core/zmProgram.h"
#include "frames/aiTask.h"

#include <cstdint>

class TZMProgramTasks : public TZMProgram {
public:
    std::int32_t TaskCount() const;
    ComPtr<TAITask> TaskAt(std::int32_t AIndex) const; // none outside 0..TaskCount-1
    bool DeleteTask(std::int32_t AIndex);
    // Reads the task file into the list. What the user must be told is kept
    // as LoadReport and goes to the log.
    void LoadTasks();
    const TTaskLoadReport& LoadReport() const { return FLoadReport; }
    // Replaces the task file with the list; true when the file was replaced.
    // A failure leaves the previous file as it was and puts the tasks into
    // the emergency copy; all of it goes to the log.
    [[nodiscard]] bool SaveTasks();
    TAITaskList* Tasks() const; // the list itself, for Add

    // A save in two halves, so the writing can leave the user-interface
    // thread: the file's text made from the list (the snapshot), which stays
    // as it is until the snapshot after next; tasks unchanged since the last
    // one are copied, not encoded again ...
    std::string_view TasksSnapshot();
    // ... written to the task file, or, when AEmergencyCopy and the file
    // cannot be written, to the emergency copy. Any thread, one save at a
    // time, nothing logged.
    TTaskSaveResult WriteTasksText(std::string_view AText, bool AEmergencyCopy = true);
    // The file's text of the tasks as they are now, made afresh.
    std::string TasksText() const;
    // The log lines of a save (the user-interface thread).
    void LogSaveReport(const TTaskSaveResult& AReport);

    // The task file was changed on disk since this program last read or
    // wrote it, or could not be read at all.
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

    ComPtr<TAITaskList> FTasks;

private:
    void LogLoadReport();
    // A log call never throws: a save that failed is still answered.
    void Report(TLogTypeMessage AType, std::u16string_view AFormat, const TParams& AParams) noexcept;

    TTaskFile FTaskFile{TaskFilePath};
    TTaskLoadReport FLoadReport;
    TEmergencyCopy FEmergencyCopy;
};

// The full form of a path, for what the user and the log are shown.
std::string FullPath(const std::string& APath);

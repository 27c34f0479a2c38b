#pragma once
// The program object of ZM_Tasks: owns the user's task list and keeps it in
// the task file between runs.
#include "app/TaskFile.h"
#include "core/zmProgram.h"
#include "frames/aiTask.h"

#include <cstdint>

class TZMProgramTasks : public TZMProgram {
public:
    std::int32_t TaskCount() const;
    ComPtr<TAITask> TaskAt(std::int32_t AIndex) const; // none outside 0..TaskCount-1
    bool DeleteTask(std::int32_t AIndex);
    // Reads the task file into the list. A read failure of an opened file
    // raises std::system_error.
    void LoadTasks();
    // Replaces the task file with the list; true when the file was replaced.
    // A failure leaves the previous file as it was and goes to the log.
    bool SaveTasks();
    TAITaskList* Tasks() const; // the list itself, for Add

    static constexpr const char* TaskFilePath = "DataBase/tasks.txt";

protected:
    friend class TProgram; // TProgram::Create<TZMProgramTasks>(start)
    explicit TZMProgramTasks(TProgramStart AStart);

    void InitObjects() override; // inherited, then FTasks
    void DoneObjects() override; // FTasks disposed and let go, then inherited

    ComPtr<TAITaskList> FTasks;

private:
    // A log call never throws: a save that failed is still answered.
    void ReportFileError(TLogTypeMessage AType, std::u16string_view AFormat, const std::string& APath,
                         int AErrno) noexcept;

    TTaskFile FTaskFile{TaskFilePath};
};

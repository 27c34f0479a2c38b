#pragma once
// A task with all five values set, made as the main window makes one.
#include "frames/aiTask.h"

#include <string>
#include <utility>

inline ComPtr<TAITask> MakeTask(std::u16string AName, std::u16string ATitle, std::u16string ADescription,
                                TDateTime AStart, TDateTime AEnd)
{
    ComPtr<TAITask> task = TAITask::Create(nullptr, 0);
    task->SetName(std::move(AName));
    task->SetTitle(std::move(ATitle));
    task->SetDescription(std::move(ADescription));
    task->SetDateTimeStart(AStart);
    task->SetDateTimeEnd(AEnd);
    return task;
}

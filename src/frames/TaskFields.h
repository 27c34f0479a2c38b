#pragma once
// A task's five values as one plain value: what an editor fills, an import
// brings, a sync compares and an undo restores, apart from the frame.
#include "frames/aiTask.h"

#include <string>

struct TTaskFields {
    std::u16string Name;
    std::u16string Title;
    std::u16string Description;
    TDateTime DateTimeStart = 0;
    TDateTime DateTimeEnd = 0;

    bool operator==(const TTaskFields&) const = default;
};

inline TTaskFields FieldsOf(const TAITask& ATask)
{
    return {ATask.Name(), ATask.Title(), ATask.Description(), ATask.DateTimeStart(), ATask.DateTimeEnd()};
}

inline void ApplyFields(TAITask& ATask, const TTaskFields& AFields)
{
    ATask.SetName(AFields.Name);
    ATask.SetTitle(AFields.Title);
    ATask.SetDescription(AFields.Description);
    ATask.SetDateTimeStart(AFields.DateTimeStart);
    ATask.SetDateTimeEnd(AFields.DateTimeEnd);
}

/*
 * Keeps undo and redo stacks with the newest step at the back; a taken step leaves its stack until
 * the caller hands it over again.
 */
#include "tasklist/TaskHistory.h"

#include <utility>

void TTaskHistory::Record(TTaskStep AStep)
{
    // An empty step changed nothing, so redo survives it.
    if (AStep.empty()) return;
    FRedo.clear();
    PushUndo(std::move(AStep));
}

void TTaskHistory::Clear()
{
    FUndo.clear();
    FRedo.clear();
}

void TTaskHistory::PushUndo(TTaskStep AStep)
{
    FUndo.push_back(std::move(AStep));
    while (FUndo.size() > FLimit) FUndo.pop_front();
}

TTaskStep TTaskHistory::TakeUndo()
{
    if (FUndo.empty()) return {};
    TTaskStep step = std::move(FUndo.back());
    FUndo.pop_back();
    return step;
}

TTaskStep TTaskHistory::TakeRedo()
{
    if (FRedo.empty()) return {};
    TTaskStep step = std::move(FRedo.back());
    FRedo.pop_back();
    return step;
}

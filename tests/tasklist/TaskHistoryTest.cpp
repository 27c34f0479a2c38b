// The history reaches as far back as its limit, and a step taken back can be
// taken again until a new change comes.
#include "tasklist/TaskHistory.h"

#include <gtest/gtest.h>

namespace {

TTaskStep StepOf(TTaskKey AKey)
{
    return {TTaskAction::Edited(0, AKey, {}, {})};
}

TEST(TTaskHistory, KeepsTheNewestStepsUpToItsLimit)
{
    TTaskHistory history(3);
    for (TTaskKey key = 1; key <= 5; ++key) history.Record(StepOf(key));
    history.Record({}); // an operation that changed nothing leaves no step
    for (const TTaskKey key : {5, 4, 3}) {
        ASSERT_TRUE(history.CanUndo());
        TTaskStep step = history.TakeUndo();
        EXPECT_EQ(step.front().Key, key);
        history.Undone(std::move(step));
    }
    EXPECT_FALSE(history.CanUndo());
    EXPECT_TRUE(history.TakeUndo().empty());

    EXPECT_EQ(history.TakeRedo().front().Key, 3u);
    history.Record(StepOf(6));
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(history.TakeUndo().front().Key, 6u);
}

} // namespace

/*
 * Checks the task list as an ordered holder of counted task pointers: adding, inserting, deleting,
 * reading by index and disposal. Tracked tasks share a counter of living tasks, which tells an
 * entry that is gone from a task that is gone. The fixture keeps a second reference to each of its
 * three tasks, and a test drops one where the list is to be the last holder. After Dispose the
 * list object stays usable but empty and takes no more tasks.
 */
#include "FrameFakes.h"
#include "frames/aiTask.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts Done and adds a first task from Init, which only works when Init
// runs after the C++ constructor, through the override.
class TStepTaskList : public TAITaskList {
public:
    TStepTaskList(ComPtr<IAISource> ASource, std::int64_t AId, int& AAlive)
        : TAITaskList(std::move(ASource), AId), FAlive(AAlive)
    {
    }
    int Dones = 0;

protected:
    void Init() override
    {
        TAITaskList::Init();
        Add(TTrackedTask::Make(FAlive, 1));
    }
    void Done() override
    {
        TAITaskList::Done();
        ++Dones;
    }

private:
    // Refers to the test's counter, so the test can still read the number after the list is gone.
    int& FAlive;
};

// Gives each test a list of a, b and c with identifiers 10, 11 and 12, each held twice: by the
// list and by the fixture.
class TAITaskListAbc : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (ComPtr<TAITask>* task : {&a, &b, &c}) {
            const int index = tasks->Count();
            *task = TTrackedTask::Make(alive, 10 + index);
            // Add answers the row of the new task, which is the count from before the call.
            ASSERT_EQ(tasks->Add(*task), index);
        }
    }

    // Declared before the list and the tasks: members are destroyed in reverse order, so the
    // counter is still there when the last tasks go.
    int alive = 0;
    ComPtr<TAITaskList> tasks = TAITaskList::Create(nullptr, 0);
    ComPtr<TAITask> a, b, c;
};

TEST(TAITaskList, ANewTaskListIsEmptyAndTakesTasksInOrder)
{
    const auto tasks = TAITaskList::Create(nullptr, 0);
    EXPECT_EQ(tasks->Count(), 0);
    EXPECT_FALSE(tasks->GetTask(0));
    const auto first = TAITask::Create(nullptr, 0);
    const auto second = TAITask::Create(nullptr, 0);
    EXPECT_EQ(tasks->Add(first), 0);
    EXPECT_EQ(tasks->Add(second), 1);
    // A null task is refused and takes no row, so the count stays at 2.
    EXPECT_EQ(tasks->Add(nullptr), -1);
    EXPECT_EQ(tasks->Count(), 2);
    EXPECT_EQ(tasks->GetTask(0), first);
    EXPECT_EQ(tasks->GetTask(1), second);
}

TEST_F(TAITaskListAbc, DeleteLeavesTheOthersInOrderAndTheTaskToItsHolders)
{
    const ComPtr<TAITask> heldA = tasks->GetTask(0);
    a = nullptr;

    EXPECT_TRUE(tasks->Delete(0));

    ASSERT_EQ(tasks->Count(), 2);
    EXPECT_EQ(tasks->GetTask(0), b);
    EXPECT_EQ(tasks->GetTask(1), c);
    EXPECT_EQ(alive, 3); // the task a still exists
    heldA->SetTitle(u"still usable");
    // Dropping a and deleting the row leaves heldA as the last holder.
    EXPECT_EQ(heldA->RefCount(), 1u);

    // Two tasks are left, so row 2 is now one past the end.
    EXPECT_FALSE(tasks->Delete(2));
    // Makes the list the last holder of c, which moved from row 2 to row 1 with the first Delete.
    c = nullptr;
    EXPECT_TRUE(tasks->Delete(1));
    EXPECT_EQ(alive, 2); // a task nobody else held goes with its entry
}

TEST_F(TAITaskListAbc, InsertPutsATaskAtItsRowAndMovesTheLaterOnesUp)
{
    const ComPtr<TAITask> d = TTrackedTask::Make(alive, 20);
    const ComPtr<TAITask> e = TTrackedTask::Make(alive, 21);
    EXPECT_TRUE(tasks->Insert(1, d));
    // After the first Insert the count is 4, so row 4 is the place behind the last task and still
    // allowed.
    EXPECT_TRUE(tasks->Insert(4, e)); // at the end
    ASSERT_EQ(tasks->Count(), 5);
    const std::vector<const TAITask*> order = {a.get(), d.get(), b.get(), c.get(), e.get()};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(tasks->HeldTask(i), order[i]) << i;
    EXPECT_FALSE(tasks->Insert(0, nullptr));
}

TEST_F(TAITaskListAbc, IndexesOutsideTheListChangeNothing)
{
    const ComPtr<TAITask> d = TTrackedTask::Make(alive, 20);
    for (const int index : {-1, 3, INT32_MIN, INT32_MAX}) {
        EXPECT_FALSE(tasks->Delete(index)) << index;
        EXPECT_FALSE(tasks->GetTask(index)) << index;
        // 3 equals the count: no row to read or delete, but a valid place to insert, so Insert is
        // not tried with it.
        if (index != 3) {
            EXPECT_FALSE(tasks->Insert(index, d)) << index;
        }
    }
    EXPECT_FALSE(tasks->GetTask(tasks->Count()));
    EXPECT_EQ(tasks->Count(), 3);
}

TEST_F(TAITaskListAbc, TasksAreChangedInPlace)
{
    const ComPtr<TAITask> task = tasks->GetTask(1);
    task->SetDateTimeEnd(task->DateTimeEnd() + OneHour);
    // GetTask gives the task itself and not a copy, so b sees the change; its end was 0 before,
    // which leaves exactly OneHour.
    EXPECT_DOUBLE_EQ(b->DateTimeEnd(), OneHour);
}

TEST_F(TAITaskListAbc, HeldTaskIsTheTaskWithoutACountedReference)
{
    EXPECT_EQ(tasks->HeldTask(1), b.get());
    // The list and b hold one reference each; HeldTask added none.
    EXPECT_EQ(b->RefCount(), 2u);
    for (const int index : {-1, 3}) EXPECT_EQ(tasks->HeldTask(index), nullptr) << index;
    tasks->Dispose();
    EXPECT_EQ(tasks->HeldTask(0), nullptr);
}

TEST_F(TAITaskListAbc, ClearResetsTheFrameAndKeepsTheTasks)
{
    const ComPtr<TFakeSource> source(new TFakeSource);
    ASSERT_EQ(tasks->SetSource(source.get()), S_OK);
    EXPECT_TRUE(tasks->Clear());
    EXPECT_FALSE(tasks->Source());
    // Clear here resets the frame's own fields only, and the rows stay.
    EXPECT_EQ(tasks->Count(), 3);
    EXPECT_EQ(tasks->GetTask(2), c);
}

TEST_F(TAITaskListAbc, DisposeFreesTheTasksOnlyItHeld)
{
    // The list is now the last holder of a and c, while b is still held by the fixture.
    a = c = nullptr;
    tasks->Dispose();
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(b->RefCount(), 1u);

    // What is left of a disposed task list answers softly.
    EXPECT_EQ(tasks->Count(), 0);
    EXPECT_EQ(tasks->Add(b), -1);
    EXPECT_FALSE(tasks->GetTask(0));
    EXPECT_FALSE(tasks->Delete(0));
    // The list's end after Dispose must not release b a second time.
    tasks = nullptr;
    EXPECT_EQ(b->RefCount(), 1u);
}

TEST(TAITaskList, InitRunsThroughTheOverrideAndDisposeRunsDoneOnce)
{
    int alive = 0;
    // The extra argument is passed on to the constructor of TStepTaskList.
    auto tasks = TAIFreim::MakeFrame<TStepTaskList>(nullptr, 0, alive);
    EXPECT_EQ(tasks->Count(), 1);
    EXPECT_EQ(alive, 1);

    tasks->Dispose();
    EXPECT_EQ(tasks->Dones, 1);
    tasks = nullptr; // what the program object does at exit
    EXPECT_EQ(alive, 0);
}

} // namespace

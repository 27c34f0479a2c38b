// The one door to the tasks: every operation changes the list, announces the
// rows it touched with its source, and can be undone and redone; nothing
// outside the door can change a task.
#include "tasklist/TaskListModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// The door is the only way: a task handed out cannot be changed, and the
// list handed out for reading gives no task that can.
template <class T>
concept ChangesTheTask = requires(T ATask) { ATask->SetTitle(u"changed"); };
// Checked while compiling: the concept is false when SetTitle can't be called through the type, so
// a view that gave write access would stop the build.
static_assert(!ChangesTheTask<TTaskView>);
// The raw pointer a view gives out must be as closed as the view itself.
static_assert(!ChangesTheTask<decltype(std::declval<TTaskView>().get())>);
// is_constructible counts explicit conversions too, so a view can't be turned into an owning
// pointer to a changeable task even on purpose.
static_assert(!std::is_constructible_v<ComPtr<TAITask>, TTaskView>);
static_assert(!ChangesTheTask<decltype(std::declval<const TTaskListModel&>().List().HeldTask(0))>);
// Names the call that must not compile: fetching a task through List(). It is asked with a
// non-const reference to the model, so even a caller who may change the model gets no such access.
template <class T>
concept TakesTasksFromItsList = requires(T AModel) { AModel.List().GetTask(0); };
static_assert(!TakesTasksFromItsList<TTaskListModel&>);

const TDateTime kMorning = EncodeDateTime({2026, 12, 14, 7, 21, 11, 0});

// The three texts differ for any title, "n-a", "a" and "c-a" for "a", so values put in the wrong
// field show up in a comparison. The end is an hour after the start.
TTaskFields Fields(const std::u16string& ATitle, TDateTime AStart = kMorning)
{
    return {u"n-" + ATitle, ATitle, u"c-" + ATitle, AStart, AStart + OneHour};
}

using TKind = TTaskListChange::TKind;

// What the observers were told, before and after each change.
class TRecorder : public TTaskListObserver {
public:
    // Kept apart so that a test can require the same changes, in the same order, in both: each
    // change announced before must also be announced after.
    std::vector<TTaskListChange> Before, After;
    void TasksChanging(const TTaskListChange& AChange) noexcept override { Before.push_back(AChange); }
    void TasksChanged(const TTaskListChange& AChange) noexcept override { After.push_back(AChange); }
    void Clear()
    {
        Before.clear();
        After.clear();
    }
};

// The whole list as it stands: each task's key and values.
struct TRow {
    // The key is part of the equality, so a list with the same values under new keys counts as
    // different.
    TTaskKey Key;
    TTaskFields Fields;
    bool operator==(const TRow&) const = default;
};
using TState = std::vector<TRow>;

// Copies the values instead of keeping views: a view shows later edits of its task, so a state
// made of views would change along with the list.
TState StateOf(const TTaskListModel& AModel)
{
    TState state;
    for (int i = 0; i < AModel.Count(); ++i) state.push_back({AModel.KeyAt(i), AModel.At(i).Fields()});
    return state;
}

std::vector<std::u16string> TitlesOf(const TTaskListModel& AModel)
{
    std::vector<std::u16string> titles;
    for (int i = 0; i < AModel.Count(); ++i) titles.push_back(AModel.At(i)->Title());
    return titles;
}

class TaskListModelTest : public ::testing::Test {
protected:
    // Three tasks, a, b and c, at rows 0 to 2. The recorder joins after the first load, so that
    // load's reset is not in its records.
    void SetUp() override
    {
        FModel.Load([](TAITaskList& AList) {
            for (const char16_t* title : {u"a", u"b", u"c"}) {
                ComPtr<TAITask> task = TAITask::Create(nullptr, 0);
                ApplyFields(*task, Fields(title));
                AList.Add(task);
            }
        });
        FModel.AddObserver(FRecorder);
    }
    // The recorder is declared after the model and so is destroyed first; it has to leave the
    // model's observers before that.
    void TearDown() override { FModel.RemoveObserver(FRecorder); }

    TTaskKey Key(int AIndex) const { return FModel.KeyAt(AIndex); }

    TTaskListModel FModel;
    TRecorder FRecorder;
};

TEST_F(TaskListModelTest, ALoadReplacesTheListWithNewKeysAndIsAnnouncedAsAReset)
{
    const TTaskKey oldFirst = Key(0);
    // Leaves a step in the history, so that the check at the end proves the load dropped it.
    FModel.Delete(0, TChangeSource::User);
    FRecorder.Clear();
    FModel.Load([](TAITaskList& AList) {
        ComPtr<TAITask> task = TAITask::Create(nullptr, 0);
        ApplyFields(*task, Fields(u"x"));
        AList.Add(task);
    });
    EXPECT_EQ(TitlesOf(FModel), std::vector<std::u16string>{u"x"});
    EXPECT_NE(Key(0), 0u);
    EXPECT_GT(Key(0), oldFirst);
    // A reset names no rows: row and count are both 0, and the whole list is to be read anew.
    const TTaskListChange reset{TKind::Reset, 0, 0, TChangeSource::Load};
    EXPECT_EQ(FRecorder.Before, std::vector{reset});
    EXPECT_EQ(FRecorder.After, std::vector{reset});
    EXPECT_FALSE(FModel.CanUndo()); // a load starts a new history
}

// Each operation: the list after it, what was announced, and the way back
// and forth again: undo gives the list as it was, keys included, and redo
// the list as the operation left it.
TEST_F(TaskListModelTest, EveryOperationIsAnnouncedAndUndoneAndRedone)
{
    // One operation with its expected outcome. The operation gets the keys as an argument because
    // each case loads its own tasks, whose keys are known only then.
    struct TCase {
        const char* Meaning;
        std::function<bool(TTaskListModel&, const std::vector<TTaskKey>&)> Operation;
        std::vector<std::u16string> Titles;
        std::vector<TTaskListChange> Announced;
    };
    const auto user = TChangeSource::User;
    const auto changed = [](int ARow, TChangeSource ASource = TChangeSource::User) {
        return TTaskListChange{TKind::Changed, ARow, 1, ASource};
    };
    const std::vector<TCase> cases = {
        {"add at the end", [](auto& AModel, auto&) { return AModel.Add(Fields(u"d"), TChangeSource::User) != 0; },
         {u"a", u"b", u"c", u"d"}, {{TKind::Inserted, 3, 1, user}}},
        {"insert at the top",
         [](auto& AModel, auto&) { return AModel.Insert(0, Fields(u"d"), TChangeSource::Import) != 0; },
         {u"d", u"a", u"b", u"c"}, {{TKind::Inserted, 0, 1, TChangeSource::Import}}},
        {"insert inside", [](auto& AModel, auto&) { return AModel.Insert(2, Fields(u"d"), TChangeSource::User) != 0; },
         {u"a", u"b", u"d", u"c"}, {{TKind::Inserted, 2, 1, user}}},
        {"edit every value",
         [](auto& AModel, auto&) { return AModel.Edit(1, Fields(u"B", kMorning + 3), TChangeSource::User); },
         {u"a", u"B", u"c"}, {changed(1)}},
        {"delete the first", [](auto& AModel, auto&) { return AModel.Delete(0, TChangeSource::User); },
         {u"b", u"c"}, {{TKind::Removed, 0, 1, user}}},
        {"delete the last", [](auto& AModel, auto&) { return AModel.Delete(2, TChangeSource::Sync); },
         {u"a", u"b"}, {{TKind::Removed, 2, 1, TChangeSource::Sync}}},
        {"1h", [](auto& AModel, auto&) { return AModel.Postpone(1, OneHour, TChangeSource::User); },
         {u"a", u"b", u"c"}, {changed(1)}},
        {"1d from a reminder", [](auto& AModel, auto&) { return AModel.Postpone(2, 1.0, TChangeSource::Reminder); },
         {u"a", u"b", u"c"}, {changed(2, TChangeSource::Reminder)}},
        {"a batch: adds go in together, steps name tasks by key",
         [](auto& AModel, const auto& AKeys) {
             // Traced from a, b, c: the two adds give a, b, c, d, e and one announcement of 2 rows
             // at 3. Deleting a moves c to row 1 and b to row 0, which is where the edit and the
             // postpone are announced. Last, f goes in at row 0.
             const TTaskBatchResult result = AModel.Apply(TTaskBatch()
                                                              .Add(Fields(u"d"))
                                                              .Add(Fields(u"e"))
                                                              .Delete(AKeys[0])
                                                              .Edit(AKeys[2], Fields(u"C"))
                                                              .Postpone(AKeys[1], 1.0)
                                                              .Insert(0, Fields(u"f")),
                                                          TChangeSource::Sync);
             // Added holds the keys of d, e and f, the insert included. Applied counts the 6
             // steps, though they make only 5 announcements.
             return result.Added.size() == 3 && result.Applied == 6 && result.Skipped == 0;
         },
         {u"f", u"b", u"C", u"d", u"e"},
         {{TKind::Inserted, 3, 2, TChangeSource::Sync},
          {TKind::Removed, 0, 1, TChangeSource::Sync},
          changed(1, TChangeSource::Sync),
          changed(0, TChangeSource::Sync),
          {TKind::Inserted, 0, 1, TChangeSource::Sync}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Meaning);
        // Loads a, b, c afresh and starts a new history, so the single Undo below must leave
        // nothing more to undo.
        SetUp();
        const TState before = StateOf(FModel);
        const std::vector<TTaskKey> keys = {Key(0), Key(1), Key(2)};
        // Read after the load, so the difference below comes from the operation alone.
        const std::uint64_t revision = FModel.Revision();
        FRecorder.Clear();

        ASSERT_TRUE(c.Operation(FModel, keys));
        EXPECT_EQ(TitlesOf(FModel), c.Titles);
        EXPECT_EQ(FRecorder.Before, c.Announced);
        EXPECT_EQ(FRecorder.After, c.Announced);
        // The revision grows by one for each announcement, not for each operation or step: by 5
        // for the batch, by 1 in the other cases.
        EXPECT_EQ(FModel.Revision(), revision + c.Announced.size());
        const TState after = StateOf(FModel);
        for (const TRow& row : after) EXPECT_NE(row.Key, 0u);

        FRecorder.Clear();
        // One Undo takes back the whole operation, the batch with its six steps too.
        ASSERT_TRUE(FModel.Undo(TChangeSource::User));
        EXPECT_EQ(StateOf(FModel), before);
        // An undo is a change like any other, from its own source.
        EXPECT_FALSE(FRecorder.After.empty());
        // The source is the one passed to Undo, even where the operation itself came from Import,
        // Sync or Reminder.
        for (const TTaskListChange& change : FRecorder.After) EXPECT_EQ(change.Source, TChangeSource::User);
        EXPECT_FALSE(FModel.CanUndo());
        ASSERT_TRUE(FModel.Redo(TChangeSource::User));
        // Keys are compared as well, so a redone insert must bring its task back under the key it
        // had before the undo.
        EXPECT_EQ(StateOf(FModel), after);
        EXPECT_FALSE(FModel.CanRedo());
        TearDown();
    }
}

TEST_F(TaskListModelTest, PostponeMovesTheEndOnly)
{
    const TTaskFields before = FModel.At(1).Fields();
    ASSERT_TRUE(FModel.Postpone(1, OneHour, TChangeSource::User));
    ASSERT_TRUE(FModel.Postpone(1, 1.0, TChangeSource::User));
    const TTaskFields after = FModel.At(1).Fields();
    // Times count in days, so 1.0 is one day. The sum adds in the same order as the two calls,
    // which lets the doubles be compared exactly.
    EXPECT_EQ(after.DateTimeEnd, before.DateTimeEnd + OneHour + 1.0);
    EXPECT_EQ(after.DateTimeStart, before.DateTimeStart);
    EXPECT_EQ(after.Title, before.Title);
}

TEST_F(TaskListModelTest, UndoGoesBackSeveralStepsAndANewChangeEndsRedo)
{
    const TState start = StateOf(FModel);
    FModel.Delete(1, TChangeSource::User);
    FModel.Postpone(0, OneHour, TChangeSource::User);
    FModel.Add(Fields(u"d"), TChangeSource::User);
    FModel.Edit(0, Fields(u"A"), TChangeSource::User);
    const TState end = StateOf(FModel);

    // Undo returns false once no step is left, which ends the loop; Redo below does the same.
    while (FModel.Undo(TChangeSource::User)) {}
    EXPECT_EQ(StateOf(FModel), start);
    while (FModel.Redo(TChangeSource::User)) {}
    EXPECT_EQ(StateOf(FModel), end);

    // The two undos take back the edit of row 0 and the adding of d, leaving two steps to redo.
    // The postpone that follows must drop both.
    FModel.Undo(TChangeSource::User);
    FModel.Undo(TChangeSource::User);
    ASSERT_TRUE(FModel.CanRedo());
    FModel.Postpone(0, 1.0, TChangeSource::User);
    EXPECT_FALSE(FModel.CanRedo());
    EXPECT_FALSE(FModel.Redo(TChangeSource::User));
}

// A deleted task comes back as the same task with the same key, so a view
// or a sync that knew it knows it again.
TEST_F(TaskListModelTest, ADeletedTaskComesBackAtItsPlaceAsItWas)
{
    const TTaskView deleted = FModel.At(1);
    ASSERT_TRUE(FModel.Delete(1, TChangeSource::User));
    EXPECT_EQ(FModel.IndexOf(deleted.Key()), -1);
    EXPECT_FALSE(FModel.Find(deleted.Key()));
    ASSERT_TRUE(FModel.Undo(TChangeSource::User));
    EXPECT_EQ(FModel.IndexOf(deleted.Key()), 1);
    // Compares addresses: undo puts back the very object that was deleted, not a copy with equal
    // values.
    EXPECT_EQ(FModel.At(1).get(), deleted.get());
}

TEST_F(TaskListModelTest, KeysStayWithTheirTasksAndAreNeverGivenTwice)
{
    std::vector<TTaskKey> seen = {Key(0), Key(1), Key(2)};
    const TTaskKey c = Key(2);
    FModel.Delete(0, TChangeSource::User);
    FModel.Insert(0, Fields(u"x"), TChangeSource::User);
    FModel.Insert(0, Fields(u"y"), TChangeSource::User);
    // The list is now y, x, b, c: one task went from above c and two came in, so c moved from row
    // 2 to row 3 under its old key.
    EXPECT_EQ(FModel.IndexOf(c), 3);
    EXPECT_EQ(FModel.Find(c)->Title(), u"c");
    for (int i = 0; i < 2; ++i) {
        // The keys seen include that of the deleted a, which must not be used again. Each checked
        // key joins them, so x and y must differ from each other too.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), Key(i)), 0) << i;
        seen.push_back(Key(i));
    }
    TTaskListModel other; // another list takes no key of this one
    const TTaskKey elsewhere = other.Add(Fields(u"z"), TChangeSource::User);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), elsewhere), 0);
    // Key 0 belongs to no task, and a key from another list finds nothing here.
    EXPECT_EQ(FModel.IndexOf(0), -1);
    EXPECT_EQ(FModel.IndexOf(elsewhere), -1);
}

TEST_F(TaskListModelTest, RowsOutsideTheListChangeNothing)
{
    const TState before = StateOf(FModel);
    const std::uint64_t revision = FModel.Revision();
    const auto user = TChangeSource::User;
    // Valid rows are 0 to 2. The rows just outside catch a bound that is off by one, the extremes
    // a check whose arithmetic overflows.
    for (const int row : {-1, 3, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(row);
        EXPECT_FALSE(FModel.Delete(row, user));
        EXPECT_FALSE(FModel.Edit(row, Fields(u"x"), user));
        EXPECT_FALSE(FModel.Postpone(row, 1.0, user));
        EXPECT_FALSE(FModel.At(row));
        EXPECT_EQ(FModel.KeyAt(row), 0u);
    }
    EXPECT_EQ(FModel.Insert(-1, Fields(u"x"), user), 0u);
    // Tried at 4 because 3 is the place right after the last row.
    EXPECT_EQ(FModel.Insert(4, Fields(u"x"), user), 0u);
    // Values as they are, a move by nothing: nothing to record.
    EXPECT_TRUE(FModel.Edit(0, FModel.At(0).Fields(), user));
    // True here means that the row exists, not that something changed: neither call may raise the
    // revision, announce anything or leave a step.
    EXPECT_TRUE(FModel.Postpone(0, 0, user));
    // The batch's Delete and Edit take keys, so this 0 is the key of no task and not the first
    // row; Insert takes a row, and 9 is past the end. Steps that can't be done are counted as
    // skipped.
    const TTaskBatchResult batch =
        FModel.Apply(TTaskBatch().Delete(0).Edit(999999, Fields(u"x")).Insert(9, Fields(u"x")), user);
    EXPECT_EQ(batch.Skipped, 3u);
    EXPECT_EQ(batch.Applied, 0u);

    EXPECT_EQ(StateOf(FModel), before);
    EXPECT_EQ(FModel.Revision(), revision);
    EXPECT_TRUE(FRecorder.After.empty());
    EXPECT_FALSE(FModel.CanUndo());
}

// Seen through a view: values as they were when read, and alive after
// their task left the list.
TEST_F(TaskListModelTest, AViewOutlivesItsTaskInTheList)
{
    const TTaskView view = FModel.At(0);
    FModel.Edit(0, Fields(u"A"), TChangeSource::User);
    EXPECT_EQ(view->Title(), u"A"); // the task itself, changed through the door
    FModel.Delete(0, TChangeSource::User);
    // After Dispose the model is empty and stays so: Add returns key 0, and Undo returns false
    // although an edit and a delete had been made. The view still holds its task.
    FModel.Dispose();
    EXPECT_EQ(view->Title(), u"A");
    EXPECT_EQ(FModel.Count(), 0);
    EXPECT_EQ(FModel.Add(Fields(u"x"), TChangeSource::User), 0u);
    EXPECT_FALSE(FModel.Undo(TChangeSource::User));
}

} // namespace

// The registry of the tasks' identities beside the task list: one entry per
// row through inserts, deletes, undo and redo, later state kept by name,
// tombstones of deleted server-known tasks, and the side file across runs.
#include "identity/TaskIdentities.h"

#include "ical/IdentityFileText.h"

#include "IcalTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// Drives the identities registry through the task model it is bound to: rows are loaded, added,
// edited, deleted, undone and redone in the model, and the registry is then asked for UIDs,
// properties, unlisted entries and tombstones. A further run is played by filling a second model
// and letting a second registry adopt the text the first one wrote. Which saved entry a row gets
// back depends on the tasks found in that second model, so equal titles and days here have to give
// equal fields. The parameterised test at the end compares the two ways of adopting a side file.
TTaskFields Task(const std::u16string& ATitle, int ADay = 1)
{
    const TDateTime start = EncodeDateTime({2026, 3, ADay, 9, 0, 0, 0});
    return {u"Дом", ATitle, u"", start, start + OneHour};
}

// The lines are already split and carry no line ends, so the result can be compared whole with a
// VTODO read back from the side file.
TVTodo Todo(const std::string& AUid)
{
    return {{"BEGIN:VTODO", "UID:" + AUid, "SUMMARY:x", "END:VTODO"}, {}};
}

// The registry is declared after the model it is bound to, so it is built later and destroyed
// first. Both start empty, and each test fills the model itself.
class TaskIdentitiesTest : public ::testing::Test {
protected:
    // A task list holding ATitles (loaded, as from the task file).
    static void Fill(TTaskListModel& AModel, const std::vector<std::u16string>& ATitles)
    {
        AModel.Load([&](TAITaskList& AList) {
            for (std::size_t i = 0; i < ATitles.size(); ++i) {
                ComPtr<TAITask> task = TAITask::Create(nullptr, 0);
                // The day follows from the position: the title in row 0 starts on 1 March, the one
                // in row 1 on 2 March. The same title in another row is therefore a task with
                // other dates.
                ApplyFields(*task, Task(ATitles[i], static_cast<int>(i) + 1));
                AList.Add(task);
            }
        });
    }

    // Gives the UIDs in row order as a copy, so that index i still means the row i of that moment
    // after later deletes and inserts.
    std::vector<std::string> Uids() const
    {
        std::vector<std::string> uids;
        for (int row = 0; row < FModel.Count(); ++row) uids.push_back(FIds.UidOf(FModel.KeyAt(row)));
        return uids;
    }

    TTaskListModel FModel;
    TTaskIdentities FIds{FModel};
};

TEST_F(TaskIdentitiesTest, EveryRowHasItsOwnUidFoundAgainByKeyAndKeptThroughUndoAndRedo)
{
    Fill(FModel, {u"a", u"b"});
    const TTaskKey added = FModel.Add(Task(u"c"), TChangeSource::User);
    const std::vector<std::string> uids = Uids();
    // A set drops duplicates, so three elements mean that no two rows share a UID.
    EXPECT_EQ(std::set(uids.begin(), uids.end()).size(), 3u);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(FIds.KeyOf(uids[row]), FModel.KeyAt(row));
    EXPECT_EQ(FIds.KeyOf("no such uid"), 0u);
    // A key that no row has gives an empty UID and no entry; asking for it does not make one.
    EXPECT_EQ(FIds.UidOf(987654321), "");
    EXPECT_FALSE(FIds.Find(987654321));

    const TTaskKey first = FModel.KeyAt(0);
    // Set before the delete, so the undo has to bring back the later state and not just the UID.
    FIds.SetProperty(first, "X-ZM-ANNOUNCED-START", "20260301T090000");
    ASSERT_TRUE(FModel.Delete(0, TChangeSource::User));
    EXPECT_EQ(FIds.KeyOf(uids[0]), 0u);
    ASSERT_TRUE(FModel.Undo(TChangeSource::User));
    EXPECT_EQ(FIds.UidOf(first), uids[0]);
    // Asked for in lower case although set in upper case: property names match regardless of case,
    // as they do in iCalendar.
    EXPECT_EQ(FIds.Property(first, "x-zm-announced-start"), "20260301T090000");

    // The delete is already undone, so the next step back is the add made before it.
    ASSERT_TRUE(FModel.Undo(TChangeSource::User)); // the add
    EXPECT_EQ(FIds.KeyOf(uids[2]), 0u);
    ASSERT_TRUE(FModel.Redo(TChangeSource::User));
    // The redone row has its former key and its former UID, not a new one.
    EXPECT_EQ(FIds.UidOf(added), uids[2]);
}

TEST_F(TaskIdentitiesTest, PropertiesAreSetReplacedAndRemovedAndEachChangeIsTold)
{
    Fill(FModel, {u"a"});
    const TTaskKey key = FModel.KeyAt(0);
    int told = 0;
    FIds.SetChanged([&] { ++told; });
    (void)FIds.UidOf(key);
    // Both starting values are read after one lookup of the row, so anything that lookup may
    // itself change stays out of the counts.
    const std::uint64_t before = FIds.Revision();
    const int toldBefore = told;

    // Values that iCalendar text escapes come back as they were.
    const std::string tricky = "W/\"a,b;c\\d:e\"\nnext";
    FIds.SetProperty(key, "X-ZM-ETAG", tricky);
    FIds.SetProperty(key, "X-ZM-HREF", "/cal/a.ics");
    FIds.SetProperty(key, "X-ZM-HREF", "/cal/a.ics"); // the same value: nothing changes
    // Three calls but two changes, since repeating a value neither raises the revision nor calls
    // the listener.
    EXPECT_EQ(FIds.Revision(), before + 2);
    EXPECT_EQ(told, toldBefore + 2);
    FIds.SetProperty(key, "X-ZM-HREF", "/cal/b.ics");
    // No value means removal. The entry's Other lines then hold only the HREF, as the size check
    // below shows.
    FIds.SetProperty(key, "X-ZM-ETAG", std::nullopt);
    EXPECT_EQ(FIds.Property(key, "X-ZM-ETAG"), std::nullopt);
    EXPECT_EQ(FIds.Property(key, "X-ZM-HREF"), "/cal/b.ics");
    EXPECT_EQ(FIds.Find(key)->Other.size(), 1u);

    FIds.SetFileProperty("X-ZM-SYNC-TOKEN", tricky);
    // Put back so that the awkward value goes through the side file twice, as a property of a task
    // and as one of the file.
    FIds.SetProperty(key, "X-ZM-ETAG", tricky);
    TTaskListModel next;
    Fill(next, {u"a"});
    TTaskIdentities read(next);
    read.Adopt(ReadIdentityFile(FIds.Text()));
    EXPECT_EQ(read.FileProperty("X-ZM-SYNC-TOKEN"), tricky);
    EXPECT_EQ(read.Property(next.KeyAt(0), "X-ZM-ETAG"), tricky);
    EXPECT_EQ(read.FileProperty("X-ZM-NONE"), std::nullopt);
}

TEST_F(TaskIdentitiesTest, TheVTodoSetGivesItsUidAndGoesThroughTheSideFile)
{
    Fill(FModel, {u"a", u"b"});
    const TTaskKey key = FModel.KeyAt(1);
    FIds.SetTodo(key, Todo("from-file@example"));
    // The VTODO's own UID takes the place of the one the row had before.
    EXPECT_EQ(FIds.UidOf(key), "from-file@example");
    EXPECT_EQ(FIds.KeyOf("from-file@example"), key);
    // A UID another row has stays that row's.
    FIds.SetTodo(FModel.KeyAt(0), Todo("from-file@example"));
    // Two rows with one UID would leave KeyOf without a clear answer, so row 0 does not take over
    // the UID of row 1.
    EXPECT_NE(FIds.UidOf(FModel.KeyAt(0)), "from-file@example");
    EXPECT_EQ(FIds.KeyOf("from-file@example"), key);

    TTaskListModel next;
    Fill(next, {u"a", u"b"});
    TTaskIdentities read(next);
    read.Adopt(ReadIdentityFile(FIds.Text()));
    EXPECT_EQ(read.UidOf(next.KeyAt(1)), "from-file@example");
    // The whole VTODO comes back, so lines the task list has no field for are not lost between
    // runs.
    EXPECT_EQ(read.Find(next.KeyAt(1))->Todo, Todo("from-file@example"));
}

TEST_F(TaskIdentitiesTest, TheSideFileFindsTheTasksAgainAfterAnEditAndAfterAnotherProgramsChanges)
{
    Fill(FModel, {u"a", u"b", u"c"});
    const std::vector<std::string> uids = Uids();
    ASSERT_TRUE(FModel.Edit(1, Task(u"b edited", 2), TChangeSource::User)); // the record is taken at save time
    // Entries kept off the list are told apart by UID: the second call for done@example replaces
    // the first, and one entry with the X-ZM-SEEN line is left.
    FIds.AddUnlisted({"done@example", Task(u"x"), Todo("done@example"), {}});
    FIds.AddUnlisted({"done@example", {}, Todo("done@example"), {"X-ZM-SEEN:1"}}); // replaces
    const std::string text(FIds.Text());

    // Another program put a task in front and rewrote the last one entirely.
    TTaskListModel next;
    next.Load([&](TAITaskList& AList) {
        // The last task shares neither title nor dates with the old c, so nothing ties it to the
        // saved entry.
        for (const TTaskFields& fields : {Task(u"new", 9), Task(u"a", 1), Task(u"b edited", 2), Task(u"zzz", 28)}) {
            ComPtr<TAITask> task = TAITask::Create(nullptr, 0);
            ApplyFields(*task, fields);
            AList.Add(task);
        }
    });
    TTaskIdentities read(next);
    read.Adopt(ReadIdentityFile(text));
    // Everything has moved down by one: row 1 takes the entry of the old row 0, row 2 that of the
    // old row 1.
    EXPECT_EQ(read.UidOf(next.KeyAt(1)), uids[0]);
    EXPECT_EQ(read.UidOf(next.KeyAt(2)), uids[1]);
    // A new or fully rewritten task must not inherit an old UID, as it would then pass for a task
    // it is not.
    const std::set<std::string> old(uids.begin(), uids.end());
    EXPECT_FALSE(old.contains(read.UidOf(next.KeyAt(0))));
    EXPECT_FALSE(old.contains(read.UidOf(next.KeyAt(3))));
    ASSERT_EQ(read.Unlisted().size(), 1u);
    EXPECT_EQ(read.Unlisted()[0].Other, TContentLines{"X-ZM-SEEN:1"});
    read.RemoveUnlisted("done@example");
    EXPECT_TRUE(read.Unlisted().empty());
}

TEST_F(TaskIdentitiesTest, ADeletedServerKnownTaskLeavesATombstoneUntilSyncForgetsIt)
{
    Fill(FModel, {u"synced", u"local", u"vanishing"});
    const std::vector<std::string> uids = Uids();
    // The first and third tasks get an ETAG and so count as known to a server; the middle one
    // stays purely local.
    FIds.SetProperty(FModel.KeyAt(0), "X-ZM-ETAG", "\"1\"");
    FIds.SetProperty(FModel.KeyAt(0), "X-ZM-HREF", "/cal/1.ics");
    FIds.SetProperty(FModel.KeyAt(2), "X-ZM-ETAG", "\"3\"");

    // No server knows this task, so there is no deletion to pass on and no tombstone.
    ASSERT_TRUE(FModel.Delete(1, TChangeSource::User));
    EXPECT_TRUE(FIds.Tombstones().empty());
    ASSERT_TRUE(FModel.Delete(0, TChangeSource::User));
    ASSERT_EQ(FIds.Tombstones().size(), 1u);
    EXPECT_EQ(FIds.Tombstones()[0].Uid, uids[0]);
    EXPECT_EQ(FIds.Tombstones()[0].Property("X-ZM-HREF"), "/cal/1.ics");
    // The tombstone follows the row: undoing the delete removes it, and redoing the delete brings
    // it back.
    ASSERT_TRUE(FModel.Undo(TChangeSource::User));
    EXPECT_TRUE(FIds.Tombstones().empty());
    ASSERT_TRUE(FModel.Redo(TChangeSource::User));
    ASSERT_EQ(FIds.Tombstones().size(), 1u);

    // Across runs; meanwhile another program removed the third task's record.
    TTaskListModel next;
    Fill(next, {u"local"});
    TTaskIdentities read(next);
    read.Adopt(ReadIdentityFile(FIds.Text()));
    // The first tombstone was saved as such. The second arises on adopting, because the entry
    // saved for the third task has an ETAG and finds no row.
    ASSERT_EQ(read.Tombstones().size(), 2u);
    EXPECT_EQ(read.Tombstones()[0], FIds.Tombstones()[0]);
    EXPECT_EQ(read.Tombstones()[1].Uid, uids[2]);
    EXPECT_EQ(read.Tombstones()[1].Property("X-ZM-ETAG"), "\"3\"");
    // Forgetting goes by UID and leaves the other tombstone alone.
    read.ForgetTombstone(uids[0]);
    ASSERT_EQ(read.Tombstones().size(), 1u);
    EXPECT_EQ(read.Tombstones()[0].Uid, uids[2]);
}

TEST_F(TaskIdentitiesTest, ADamagedSideFileLosesNoTaskAndALoadStartsAfresh)
{
    Fill(FModel, {u"a", u"b"});
    // An empty text, plain garbage, and a side file cut off in the middle of its first entry.
    for (const std::string& text : {std::string(), std::string("\x01garbage\xff"), std::string("BEGIN:VCALENDAR\r\nX-ZM-IDENTITIES:1\r\nBEGIN:X-ZM-TASK\r\nUID:cut")}) {
        FIds.Adopt(ReadIdentityFile(text));
        const std::vector<std::string> uids = Uids();
        EXPECT_EQ(std::set(uids.begin(), uids.end()).size(), 2u);
        EXPECT_FALSE(uids[0].empty());
        // Whatever was adopted, the next text written is complete again, with an entry for each of
        // the two rows.
        EXPECT_EQ(ReadIdentityFile(FIds.Text()).Listed.size(), 2u);
    }
    const std::string before = FIds.UidOf(FModel.KeyAt(0));
    Fill(FModel, {u"a", u"b"});
    // A load replaces all rows, so the old UID is unknown afterwards even though the titles are
    // the same.
    EXPECT_EQ(FIds.KeyOf(before), 0u);
    EXPECT_FALSE(FIds.UidOf(FModel.KeyAt(0)).empty());
}

TEST_F(TaskIdentitiesTest, TheSideFileAdoptedAgainAfterAnInsertInFrontKeepsEveryRowsUid)
{
    Fill(FModel, {u"a", u"b"});
    ASSERT_NE(FModel.Insert(0, Task(u"first", 9), TChangeSource::User), 0u); // its key is the newest
    // Row 0 now has the highest key, so row order and key order differ. Pairing saved entries with
    // rows by key order would hand the UIDs to the wrong rows.
    const std::vector<std::string> uids = Uids();
    FIds.Adopt(ReadIdentityFile(FIds.Text()));
    EXPECT_EQ(Uids(), uids);
    for (int row = 0; row < FModel.Count(); ++row)
        EXPECT_EQ(FIds.KeyOf(uids[static_cast<std::size_t>(row)]), FModel.KeyAt(row));
}

TEST_F(TaskIdentitiesTest, AnEditAfterASaveIsInTheNextSideFile)
{
    Fill(FModel, {u"a", u"b"});
    // The text is asked for once before the edit, so that anything kept from this first save would
    // show up as a stale title below.
    EXPECT_EQ(ReadIdentityFile(FIds.Text()).Listed.at(1).Record.Title, u"b");
    ASSERT_TRUE(FModel.Edit(1, Task(u"b edited", 2), TChangeSource::User));
    EXPECT_EQ(ReadIdentityFile(FIds.Text()).Listed.at(1).Record.Title, u"b edited");
    ASSERT_TRUE(FModel.Postpone(1, 1.0, TChangeSource::User));
    // Postponing by 1.0 moves the end by one day. This change does not come through Edit, and the
    // record has to follow it as well.
    EXPECT_EQ(ReadIdentityFile(FIds.Text()).Listed.at(1).Record.DateTimeEnd, Task(u"b edited", 2).DateTimeEnd + 1.0);
}

// The side file read from its text keeps only a row's entry of what it
// reads; it must find for every row what reading the whole file first finds.
inline constexpr int kNew = -1;

// Takes needs one entry per title in Now, since the test reads it with at() and a shorter list
// would throw. Fill gives the days by position, so an edited title keeps its dates.
struct TRereadCase {
    const char* Meaning;
    std::vector<std::u16string> Now; // the task file at the next start
    std::vector<int> Takes;          // the row of the last run whose entry each row takes, or kNew
    bool SideFile = true;
};

class TaskIdentitiesReread : public TaskIdentitiesTest, public testing::WithParamInterface<TRereadCase> {};

TEST_P(TaskIdentitiesReread, FromTheTextAsFromTheWholeFile)
{
    Fill(FModel, {u"a", u"b", u"c", u"d"});
    // The rows are given different state: row 0 has just its UID, row 1 a VTODO, rows 2 and 3 an
    // ETAG. A mix-up between them therefore shows.
    FIds.SetTodo(FModel.KeyAt(1), Todo("from-file@example"));
    FIds.SetProperty(FModel.KeyAt(2), "X-ZM-ETAG", "\"2\"");
    FIds.SetProperty(FModel.KeyAt(3), "X-ZM-ETAG", "\"3\"");
    FIds.AddUnlisted({"done@example", {}, Todo("done@example"), {}});
    FIds.SetFileProperty("X-ZM-SYNC-TOKEN", "t1");
    const std::vector<std::string> saved = Uids();
    const std::string text = GetParam().SideFile ? std::string(FIds.Text()) : "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n";

    TTaskListModel next;
    Fill(next, GetParam().Now);
    // Both registries are bound to the same model, so their entries can be compared key by key.
    TTaskIdentities whole(next);
    whole.Adopt(ReadIdentityFile(text));
    TTaskIdentities fromText(next);
    fromText.AdoptText(text);
    for (int row = 0; row < next.Count(); ++row) {
        const TTaskKey key = next.KeyAt(row);
        const std::optional<TTaskIdentity> found = fromText.Find(key);
        ASSERT_TRUE(found) << "row " << row;
        const int takes = GetParam().Takes.at(static_cast<std::size_t>(row));
        if (takes != kNew) {
            EXPECT_EQ(found->Uid, saved[static_cast<std::size_t>(takes)]) << "row " << row;
            EXPECT_EQ(found, whole.Find(key)) << "row " << row;
        } else {
            // A new row is not compared with the other registry, because each registry makes up a
            // UID of its own for it.
            EXPECT_EQ(std::ranges::find(saved, found->Uid), saved.end()) << "row " << row << " has a new UID";
            EXPECT_TRUE(found->Todo.Empty() && found->Other.empty()) << "row " << row;
        }
    }
    EXPECT_EQ(fromText.Unlisted(), whole.Unlisted());
    EXPECT_EQ(fromText.Tombstones(), whole.Tombstones());
    // Only the case with three rows lacks the last task, whose ETAG turns its entry into a
    // tombstone. In the others each synced entry finds its row or there was none to read.
    EXPECT_EQ(fromText.Tombstones().size(), GetParam().Now.size() < 4 ? 1u : 0u);
    EXPECT_EQ(fromText.FileProperty("X-ZM-SYNC-TOKEN"), whole.FileProperty("X-ZM-SYNC-TOKEN"));
}

// Meaning also supplies the test's name, so it has to differ from case to case.
INSTANTIATE_TEST_SUITE_P(
    Table, TaskIdentitiesReread,
    testing::Values(TRereadCase{"as saved", {u"a", u"b", u"c", u"d"}, {0, 1, 2, 3}},
                    TRereadCase{"one edited in the middle", {u"a", u"b", u"c edited", u"d"}, {0, 1, 2, 3}},
                    TRereadCase{"the first edited", {u"a edited", u"b", u"c", u"d"}, {0, 1, 2, 3}},
                    TRereadCase{"the last removed, its synced entry a tombstone", {u"a", u"b", u"c"}, {0, 1, 2}},
                    TRereadCase{"one added at the end", {u"a", u"b", u"c", u"d", u"e"}, {0, 1, 2, 3, kNew}},
                    TRereadCase{"a calendar that is no side file", {u"a", u"b", u"c", u"d"}, {kNew, kNew, kNew, kNew},
                                false}),
    [](const testing::TestParamInfo<TRereadCase>& AInfo) { return RowName(AInfo.param.Meaning); });

} // namespace

// The reminders' state kept with the tasks' identities: an announced start
// follows the task's UID through the side file into the next run (where the
// task has a new key), the last run is held until a save comes anyway, and a
// stored moment that does not read is none.
#include "app/IdentityReminderState.h"
#include "ical/IdentityFileText.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const TDateTime kStart = EncodeDateTime({2026, 3, 2, 9, 0, 5, 0});

// A run of the program: the task list as the file has it, its identities
// adopted from the side file's text of the run before.
struct TRun {
    explicit TRun(const std::string& ASideFile = {})
    {
        Tasks.Load([](TAITaskList& AList) {
            for (const char16_t* title : {u"a", u"b"}) {
                ComPtr<TAITask> task = TAITask::Create(nullptr, 0);
                ApplyFields(*task, {title, title, u"", kStart, kStart + OneHour});
                AList.Add(task);
            }
        });
        Identities.Adopt(ReadIdentityFile(ASideFile));
    }
    TTaskListModel Tasks;
    TTaskIdentities Identities{Tasks};
    TIdentityReminderState State{Identities};
};

} // namespace

TEST(IdentityReminderState, AnnouncedStartAndLastRunReachTheNextRunByUid)
{
    std::string sideFile;
    TTaskKey firstKey = 0;
    {
        TRun run;
        firstKey = run.Tasks.KeyAt(1);
        run.State.SetLastRun(kStart - OneHour);
        run.State.SetAnnouncedStart(firstKey, kStart);
        EXPECT_EQ(run.Identities.Property(firstKey, kAnnouncedStartProperty), "20260302T090005");
        EXPECT_EQ(run.Identities.FileProperty(kLastRunProperty), "20260302T080005"); // saved with the start
        sideFile = run.Identities.Text();
    }
    TRun next(sideFile);
    ASSERT_NE(next.Tasks.KeyAt(1), firstKey);
    EXPECT_EQ(next.State.AnnouncedStart(next.Tasks.KeyAt(1)), kStart);
    EXPECT_EQ(next.State.AnnouncedStart(next.Tasks.KeyAt(0)), std::nullopt);
    EXPECT_EQ(next.State.LastRun(), kStart - OneHour);
}

TEST(IdentityReminderState, LastRunIsHeldUntilKept)
{
    TRun run;
    const std::uint64_t before = run.Identities.Revision();
    run.State.SetLastRun(kStart);
    EXPECT_EQ(run.State.LastRun(), kStart);
    EXPECT_EQ(run.Identities.Revision(), before); // nothing to save yet
    run.State.Keep();
    EXPECT_GT(run.Identities.Revision(), before);
    EXPECT_EQ(run.Identities.FileProperty(kLastRunProperty), "20260302T090005");
    const std::uint64_t kept = run.Identities.Revision();
    run.State.Keep();
    EXPECT_EQ(run.Identities.Revision(), kept); // unchanged: no second save
}

TEST(IdentityReminderState, StoredMomentsReadBackOrAreNone)
{
    EXPECT_EQ(ReadStoredMoment(StoredMoment(kStart)), kStart);
    for (const char* bad : {"", "20260302T0900", "20260302 090005", "20261302T090005", "20260230T090005",
                            "20260302T250005", "2026030xT090005", "+0260302T090005", "20260302T090005Z"})
        EXPECT_EQ(ReadStoredMoment(bad), std::nullopt) << bad;
}

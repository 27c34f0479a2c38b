// The task file's text made again after changes: it is always the text made
// afresh, and only the records of tasks that changed are encoded again.
#include "app/TaskFile.h"
#include "app/TaskFileText.h"

#include "frames/aiTask.h"
#include "platform/AnsiText.h"
#include "platform/DateTime.h"
#include "platform/RegionalSettings.h"

#include "TaskMaker.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

const TDateTime kMorning = EncodeDateTime({2026, 12, 14, 7, 21, 11, 0});

class TaskFileTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetAnsiCodePage("WINDOWS-1251");
        PinFormatSettings(HomeFormatSettings());
    }
    void TearDown() override
    {
        SetAnsiCodePage("WINDOWS-1251");
        UnpinFormatSettings();
    }

    static ComPtr<TAITaskList> ListOf(int ACount)
    {
        ComPtr<TAITaskList> list = TAITaskList::Create(nullptr, 0);
        for (int i = 0; i < ACount; ++i) list->Add(NumberedTask(i));
        return list;
    }
    static ComPtr<TAITask> NumberedTask(int ANumber)
    {
        const std::u16string number = Utf8ToWide(std::to_string(ANumber));
        return MakeTask(u"Задача " + number, u"Заголовок №" + number, u"comment " + number, kMorning + ANumber,
                        kMorning + ANumber + 0.5);
    }
    static std::string Afresh(TAITaskList& AList) { return TTaskFile::BuildText(AList, {}); }

    // Makes the text again and checks it against the one made afresh.
    void ExpectAfresh(TAITaskList& AList, const char* AMeaning)
    {
        const std::string text(FText.Make(AList, {}).Text());
        EXPECT_EQ(text, Afresh(AList)) << AMeaning;
    }

    TTaskFileText FText;
};

TEST_F(TaskFileTextTest, ChangesReachTheTextAndOnlyChangedRecordsAreEncodedAgain)
{
    constexpr int kTasks = 300;
    constexpr std::size_t kUnchecked = static_cast<std::size_t>(-1);
    struct TCase {
        const char* Meaning;
        std::function<void(TAITaskList&)> Change;
        std::size_t Encoded;
    };
    const auto task = [](TAITaskList& AList, int AIndex) { return AList.GetTask(AIndex); };
    const TCase cases[] = {
        {"nothing", [](TAITaskList&) {}, 0},
        {"Name of the first", [&](TAITaskList& AList) { task(AList, 0)->SetName(u"новое"); }, 1},
        {"Title of one inside", [&](TAITaskList& AList) { task(AList, 150)->SetTitle(u"t"); }, 1},
        {"Description of the last", [&](TAITaskList& AList) { task(AList, kTasks - 1)->SetDescription(u""); }, 1},
        {"DateTimeStart", [&](TAITaskList& AList) { task(AList, 7)->SetDateTimeStart(kMorning - 1); }, 1},
        {"1h", [&](TAITaskList& AList) { task(AList, 8)->SetDateTimeEnd(task(AList, 8)->DateTimeEnd() + OneHour); }, 1},
        {"a value set again as it was", [&](TAITaskList& AList) { task(AList, 9)->SetTitle(task(AList, 9)->Title()); },
         1},
        {"a task added", [](TAITaskList& AList) { AList.Add(NumberedTask(1000)); }, 1},
        {"the first deleted", [](TAITaskList& AList) { AList.Delete(0); }, 0},
        {"one inside deleted", [](TAITaskList& AList) { AList.Delete(100); }, 0},
        {"the last deleted", [](TAITaskList& AList) { AList.Delete(kTasks - 1); }, 0},
        {"two deleted and one changed",
         [&](TAITaskList& AList) {
             AList.Delete(10);
             AList.Delete(200);
             task(AList, 50)->SetName(u"n");
         },
         1},
        {"every task changed",
         [&](TAITaskList& AList) {
             for (int i = 0; i < AList.Count(); ++i) task(AList, i)->SetDateTimeEnd(kMorning);
         },
         kTasks},
        {"all deleted", [](TAITaskList& AList) { while (AList.Delete(0)) {} }, 0},
        // Beyond how far a missing record is looked past: the text is still
        // whole and right.
        {"a hundred in a row deleted",
         [](TAITaskList& AList) {
             for (int i = 0; i < 100; ++i) AList.Delete(100);
         },
         kUnchecked},
    };
    for (const TCase& c : cases) {
        ComPtr<TAITaskList> list = ListOf(kTasks);
        TTaskFileText text;
        ASSERT_EQ(text.Make(*list, {}).Text(), Afresh(*list));
        ASSERT_EQ(text.Encoded(), std::size_t{kTasks});
        c.Change(*list);
        EXPECT_EQ(text.Make(*list, {}).Text(), Afresh(*list)) << c.Meaning;
        if (c.Encoded != kUnchecked) {
            EXPECT_EQ(text.Encoded(), c.Encoded) << c.Meaning;
        }
        // And again, from the records this text kept.
        EXPECT_EQ(text.Make(*list, {}).Text(), Afresh(*list)) << c.Meaning;
        EXPECT_EQ(text.Encoded(), 0u) << c.Meaning;
        list->Dispose();
    }
}

// Kept records hold for the settings and the code page they were made with.
TEST_F(TaskFileTextTest, OtherSettingsOrAnotherCodePageEncodeEveryRecordAgain)
{
    ComPtr<TAITaskList> list = ListOf(20);
    ExpectAfresh(*list, "first");
    TFormatSettings iso = HomeFormatSettings();
    iso.ShortDateFormat = u"yyyy-mm-dd";
    iso.DateSeparator = u'-';
    struct TStep {
        const char* Meaning;
        std::function<void()> Switch;
    };
    const TStep steps[] = {
        {"other regional settings", [&] { PinFormatSettings(iso); }},
        {"the home settings again", [] { PinFormatSettings(HomeFormatSettings()); }},
        {"UTF-8", [] { SetAnsiCodePage("UTF-8"); }},
        {"Windows-1251 again", [] { SetAnsiCodePage("WINDOWS-1251"); }},
    };
    for (const TStep& step : steps) {
        step.Switch();
        ExpectAfresh(*list, step.Meaning);
        EXPECT_EQ(FText.Encoded(), 20u) << step.Meaning;
        ExpectAfresh(*list, step.Meaning);
        EXPECT_EQ(FText.Encoded(), 0u) << step.Meaning;
    }
    list->Dispose();
}

// A deleted task's record is never taken for a task made later, even one
// made in the same memory at the same place in the list.
TEST_F(TaskFileTextTest, ATaskMadeWhereADeletedOneWasIsEncodedAfresh)
{
    ComPtr<TAITaskList> list = ListOf(5);
    for (int round = 0; round < 20; ++round) {
        FText.Make(*list, {});
        const TAITask* gone = list->HeldTask(4);
        ASSERT_TRUE(list->Delete(4)); // the list held the only reference
        ComPtr<TAITask> next = NumberedTask(100 + round);
        const bool sameMemory = next.get() == gone; // usual, though no allocator promises it
        list->Add(std::move(next));
        ExpectAfresh(*list, sameMemory ? "in the same memory" : "elsewhere");
        EXPECT_EQ(FText.Encoded(), 1u);
    }
    list->Dispose();
}

// The writer thread writes one text while the next ones are made: a text
// stays as it is while its snapshot is held, and its room is used again once
// let go.
TEST_F(TaskFileTextTest, ATextStaysAsItIsWhileItIsHeld)
{
    ComPtr<TAITaskList> list = ListOf(50);
    const TTaskFileSnapshot held = FText.Make(*list, {});
    const std::string kept(held.Text());
    for (int round = 0; round < 5; ++round) {
        list->GetTask(3)->SetTitle(u"changed " + Utf8ToWide(std::to_string(round)));
        list->Add(NumberedTask(50 + round));
        const TTaskFileSnapshot next = FText.Make(*list, {});
        EXPECT_EQ(next.Text(), Afresh(*list));
        EXPECT_NE(next.Text().data(), held.Text().data());
    }
    EXPECT_EQ(held.Text(), kept);
    list->Dispose();
}

// The records that did not load follow the tasks, as they were read.
TEST_F(TaskFileTextTest, UnloadedRecordsFollowTheTasks)
{
    ComPtr<TAITaskList> list = ListOf(1);
    const std::vector<TTaskFileRecord> unloaded = {{"", "n", "t", "d", "not a date", "14.12.2026"}};
    const std::string text(FText.Make(*list, unloaded).Text());
    EXPECT_EQ(text, "2\r\n" + Afresh(*list).substr(3) + "\r\nn\r\nt\r\nd\r\nnot a date\r\n14.12.2026\r\n");
    list->Dispose();
}

} // namespace

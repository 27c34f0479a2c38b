// The task file's one writer: texts are written one at a time in the order
// handed over, a text handed over while another is written waits and gives
// way to a newer one, nothing handed over is dropped at the end, and the
// side file's own jobs never reach the task file.
#include "app/TaskWriter.h"

#include "frames/aiTask.h"
#include "platform/AnsiText.h"
#include "platform/RegionalSettings.h"

#include "TaskMaker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace {

class TaskWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetAnsiCodePage("WINDOWS-1251");
        PinFormatSettings(HomeFormatSettings());
    }
    void TearDown() override
    {
        FList->Dispose();
        UnpinFormatSettings();
    }

    // The list's text with one more task, titled ATitle.
    TTaskFileSnapshot TextWith(const std::u16string& ATitle)
    {
        FList->Add(MakeTask(u"n", ATitle, u"", 46000, 46001));
        return FText.Make(*FList, {});
    }

    // A writer that keeps what it wrote; the first write waits for Release.
    TTaskWriter::TWrite Keeping()
    {
        return [this](std::string_view AText, std::string_view AIdentities, bool) {
            std::unique_lock lock(FLock);
            FInFirst = FWritten.empty();
            FChanged.notify_all();
            FChanged.wait(lock, [this] { return FReleased || FWritten.size() > 0; });
            FWritten.emplace_back(AText);
            FSides.emplace_back(AIdentities);
            FInFirst = false;
            return TTaskSaveResult{};
        };
    }
    // Keeps the side texts written alone.
    TTaskWriter::TWriteSide KeepingSide()
    {
        return [this](std::string_view AIdentities) {
            const std::lock_guard lock(FLock);
            FSidesAlone.emplace_back(AIdentities);
            return TTaskSaveResult{};
        };
    }
    void WaitForTheFirstWrite()
    {
        std::unique_lock lock(FLock);
        FChanged.wait(lock, [this] { return FInFirst; });
    }
    void Release()
    {
        {
            const std::lock_guard lock(FLock);
            FReleased = true;
        }
        FChanged.notify_all();
    }

    ComPtr<TAITaskList> FList = TAITaskList::Create(nullptr, 0);
    TTaskFileText FText;
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FInFirst = false;
    bool FReleased = false;
    std::vector<std::string> FWritten;
    std::vector<std::string> FSides;      // the side texts written with them
    std::vector<std::string> FSidesAlone;
};

TEST_F(TaskWriterTest, ATextHandedOverDuringAWriteWaitsAndANewerOneTakesItsPlace)
{
    std::atomic<int> told = 0;
    TTaskWriter writer(Keeping(), KeepingSide(), [&] { ++told; });
    const TTaskFileSnapshot first = TextWith(u"first");
    writer.Write(first, 1);
    WaitForTheFirstWrite();
    writer.Write(TextWith(u"second"), 2);
    const TTaskFileSnapshot third = TextWith(u"third");
    writer.Write(third, 3);
    Release();
    writer.Wait();

    EXPECT_EQ(FWritten, (std::vector<std::string>{std::string(first.Text()), std::string(third.Text())}));
    const std::vector<TTaskWriter::TDone> done = writer.TakeDone();
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].Revision, 1u);
    EXPECT_EQ(done[1].Revision, 3u);
    EXPECT_TRUE(writer.TakeDone().empty());
    EXPECT_EQ(told, 2);
}

TEST_F(TaskWriterTest, TheEndWritesWhatWasHandedOver)
{
    std::string last;
    {
        TTaskWriter writer(Keeping(), KeepingSide(), {});
        writer.Write(TextWith(u"first"), 1);
        WaitForTheFirstWrite();
        const TTaskFileSnapshot second = TextWith(u"second");
        last = second.Text();
        writer.Write(second, 2);
        Release();
    }
    ASSERT_EQ(FWritten.size(), 2u);
    EXPECT_EQ(FWritten.back(), last);
}

// A side text handed over while a whole save waits goes with that save, whose
// task text still has to be written; with nothing waiting it is written alone.
TEST_F(TaskWriterTest, ASideTextJoinsAWaitingSaveOrIsWrittenAlone)
{
    TTaskWriter writer(Keeping(), KeepingSide(), {});
    const TTaskFileSnapshot first = TextWith(u"first");
    writer.Write(first, 1, true, "side 1", 10);
    WaitForTheFirstWrite();
    const TTaskFileSnapshot second = TextWith(u"second");
    writer.Write(second, 2, true, "side 2", 20);
    writer.WriteSide("side 3", 30);
    Release();
    writer.Wait();
    writer.WriteSide("side 4", 40);
    writer.Wait();

    EXPECT_EQ(FWritten, (std::vector<std::string>{std::string(first.Text()), std::string(second.Text())}));
    EXPECT_EQ(FSides, (std::vector<std::string>{"side 1", "side 3"}));
    EXPECT_EQ(FSidesAlone, std::vector<std::string>{"side 4"});
    const std::vector<TTaskWriter::TDone> done = writer.TakeDone();
    ASSERT_EQ(done.size(), 3u);
    EXPECT_EQ(std::tuple(done[1].Revision, done[1].SideRevision, done[1].SideOnly), std::tuple(2u, 30u, false));
    EXPECT_EQ(std::tuple(done[2].SideRevision, done[2].SideOnly), std::tuple(40u, true));
}

} // namespace

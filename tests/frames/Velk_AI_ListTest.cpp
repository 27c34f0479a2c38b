/*
 * Checks the general frame list, where an entry holds a frame or just an identifier. GetFreim asks
 * the list's source for a frame that is not there yet and keeps a usable answer in the entry,
 * while HeldFreim only looks at what is held. The fake source records the identifiers it is asked
 * for, so the tests can tell a kept frame from a new question. Tracked tasks and reference counts
 * show who still holds a frame after Delete, Clear, Unload or Dispose.
 */
#include "FrameFakes.h"
#include "frames/Velk_AI_List.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A list filled from a store: entries that know only their identifier.
class TStoredList : public TAIList {
public:
    using TAIList::TAIList;
    using TAIList::AddId;
};

ComPtr<TStoredList> MakeStoredList(ComPtr<IAISource> ASource)
{
    // Goes through the frame factory, so that Init runs on the finished subclass.
    return TAIFreim::MakeFrame<TStoredList>(std::move(ASource), 0);
}

// Gives each test a list of three tasks with identifiers 10, 11 and 12, each held by the list and
// by the fixture.
class TAIListAbc : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (ComPtr<TAITask>* task : {&a, &b, &c}) {
            *task = TTrackedTask::Make(alive, 10 + list->Count());
            list->Add(*task);
        }
    }

    // Comes first so that it is destroyed last, after the tasks that count in it.
    int alive = 0;
    ComPtr<TAIList> list = TAIList::Create(nullptr, 0);
    ComPtr<TAITask> a, b, c;
};

TEST(TAIList, AddAnswersTheOldCountAndRefusesNone)
{
    const auto list = TAIList::Create(nullptr, 0);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->Add(TAITask::Create(nullptr, 1)), 0);
    // The temporary frame dies at the end of this statement, so the list must have taken its own
    // reference by then.
    EXPECT_EQ(list->Add(TAIFreim::Create(nullptr, 2).get()), 1);
    EXPECT_EQ(list->Add(nullptr), -1);
    // An empty smart pointer is refused just as a plain null is.
    EXPECT_EQ(list->Add(ComPtr<TAITask>()), -1);
    EXPECT_EQ(list->Count(), 2);
}

TEST(TAIList, EntriesKeepTheLowHalfOfTheIdentifierAndWidenItWithItsSign)
{
    const struct {
        std::int64_t Id;
        std::int32_t ListId;
    } rows[] = {
        {7, 7},
        {4294967301LL, 5},          // 2^32 + 5
        {0xFFFFFFFFLL, -1},         // the low half alone is negative
        {-1, -1},
        {0x80000000LL, INT32_MIN},
        {-4294967296LL, 0},         // -2^32: nothing below
    };
    const ComPtr<TFakeSource> source(new TFakeSource);
    const auto stored = MakeStoredList(source);
    const auto list = TAIList::Create(nullptr, 0);
    for (const auto& row : rows) {
        const int index = list->Add(TAIFreim::Create(nullptr, row.Id));
        EXPECT_EQ(list->GetFreimId(index), row.ListId) << row.Id;
        // The same row goes in without a frame, to show that both ways of adding cut the
        // identifier alike.
        const int storedIndex = stored->AddId(row.Id);
        EXPECT_EQ(stored->GetFreimId(storedIndex), row.ListId) << row.Id;
        EXPECT_FALSE(stored->GetFreim(storedIndex));
        // The source is asked with the widened 32-bit value and not the original one: 4294967301
        // becomes a question for 5, and 0xFFFFFFFF one for -1.
        EXPECT_EQ(source->Asked.back(), static_cast<std::int64_t>(row.ListId)) << row.Id;
    }
}

TEST_F(TAIListAbc, DeleteMovesLaterEntriesDownAndLeavesTheFrameToItsHolders)
{
    a = nullptr;
    const ComPtr<TAIFreim> heldA = list->GetFreim(0); // taken before Delete

    EXPECT_TRUE(list->Delete(0));

    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->GetFreim(0), ComPtr<TAIFreim>(b));
    EXPECT_EQ(list->GetFreim(1), ComPtr<TAIFreim>(c));
    // The identifiers move down together with their frames.
    EXPECT_EQ(list->GetFreimId(0), 11);
    EXPECT_EQ(list->GetFreimId(1), 12);
    EXPECT_EQ(alive, 3); // the task a still exists
    EXPECT_EQ(heldA->Id(), 10);
    EXPECT_EQ(heldA->RefCount(), 1u);
}

TEST_F(TAIListAbc, AFrameOnlyTheListHeldGoesWithItsEntry)
{
    // Leaves the list as the last holder of b, so deleting row 1 brings the count of living tasks
    // from 3 to 2.
    b = nullptr;
    EXPECT_TRUE(list->Delete(1));
    EXPECT_EQ(alive, 2);
}

TEST_F(TAIListAbc, IndexesOutsideTheListChangeNothing)
{
    for (const int index : {-1, 3, 1000, INT32_MIN}) {
        EXPECT_FALSE(list->Delete(index)) << index;
        EXPECT_FALSE(list->GetFreim(index)) << index;
        // 0 is also what an entry answers whose identifier has a zero low half, so this answer
        // alone does not prove a wrong index.
        EXPECT_EQ(list->GetFreimId(index), 0) << index;
    }
    EXPECT_EQ(list->Count(), 3);
    EXPECT_EQ(list->GetFreim(2), ComPtr<TAIFreim>(c));
}

TEST_F(TAIListAbc, ClearRemovesTheEntriesOnly)
{
    a = nullptr;
    WordBool done = wbFalse;
    // Sets the frame's own fields, so that the checks below can show that Clear of a list leaves
    // them alone, unlike Clear of a plain frame.
    ASSERT_EQ(list->SetValues(77, 129, 2.0, {}, &done), S_OK);

    EXPECT_TRUE(list->Clear());

    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(alive, 2); // a went with its entry; b and c have other holders
    EXPECT_EQ(list->Id(), 77);
    EXPECT_EQ(list->Type(), 129);
    EXPECT_EQ(list->DateTimeCreate(), 2.0);
    EXPECT_TRUE(list->Refresh());
}

TEST_F(TAIListAbc, AddDeleteAndClearTakeNewStamps)
{
    std::uint64_t stamp = list->ChangeStamp();
    // Compares with the last mark and then moves the mark up, so each call covers only what
    // happened since the one before.
    const auto changed = [&] {
        const bool result = list->ChangeStamp() > stamp;
        stamp = list->ChangeStamp();
        return result;
    };
    list->Add(TAIFreim::Create(nullptr, 13));
    EXPECT_TRUE(changed()) << "Add";
    list->Delete(0);
    EXPECT_TRUE(changed()) << "Delete";
    // One added and one deleted leave three entries, so row 10 does not exist and no stamp may be
    // taken.
    list->Delete(10);
    EXPECT_FALSE(changed()) << "Delete outside the list";
    (void)list->GetFreim(0);
    (void)list->HeldFreim(0);
    EXPECT_FALSE(changed()) << "reading";
    list->Clear();
    EXPECT_TRUE(changed()) << "Clear";
}

// For walks over the whole list: no counted reference, no question to the
// source.
TEST(TAIList, HeldFreimNeitherCountsNorAsks)
{
    const ComPtr<TFakeSource> source(new TFakeSource);
    source->Frames[7] = TAIFreim::Create(nullptr, 7);
    const auto stored = MakeStoredList(source);
    const ComPtr<TAIFreim> held = TAIFreim::Create(nullptr, 8);
    stored->AddId(7);
    stored->Add(held);
    // The source could supply frame 7, but HeldFreim answers null for an entry that has only its
    // identifier.
    EXPECT_EQ(stored->HeldFreim(0), nullptr);
    EXPECT_TRUE(source->Asked.empty());
    EXPECT_EQ(stored->HeldFreim(1), held.get());
    // The test and the list hold one reference each; the look through HeldFreim added none.
    EXPECT_EQ(held->RefCount(), 2u);
    for (const int index : {-1, 2, INT32_MIN}) EXPECT_EQ(stored->HeldFreim(index), nullptr) << index;
}

TEST_F(TAIListAbc, TheListsEndFreesTheFramesOnlyItHeld)
{
    a = nullptr;
    c = nullptr;
    list = nullptr;
    // Only b has a holder outside the list, so a and c went with it.
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(b->RefCount(), 1u);
}

TEST_F(TAIListAbc, DisposeLetsGoOfTheEntries)
{
    // The list is now the last holder of a and b, and Dispose frees both although the list object
    // lives on.
    a = b = nullptr;
    list->Dispose();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(alive, 1);
}

TEST(TAIList, UnloadKeepsDataOfAListWithASource)
{
    const ComPtr<TFakeSource> source(new TFakeSource);
    const ComPtr<TFakeData> data(new TFakeData);
    const auto withSource = TAIList::Create(source, 1);
    const auto withoutSource = TAIList::Create(nullptr, 2);
    for (const auto& list : {withSource, withoutSource}) {
        list->SetData(data);
        list->Add(TAITask::Create(nullptr, 3));
        ASSERT_TRUE(list->Load());
        EXPECT_TRUE(list->Unload());
        EXPECT_FALSE(list->Loaded());
        // Unload empties the list in both cases; the two differ only in what happens to their
        // data.
        EXPECT_EQ(list->Count(), 0);
    }
    EXPECT_TRUE(withSource->Data());
    EXPECT_TRUE(withSource->Source());
    EXPECT_FALSE(withoutSource->Data());
}

TEST(TAIList, AMissingFrameIsAskedOfTheSourceOnceAndKept)
{
    int alive = 0;
    const ComPtr<TFakeSource> source(new TFakeSource);
    source->Frames[42] = TTrackedTask::Make(alive, 42);
    const auto list = MakeStoredList(source);
    ASSERT_EQ(list->AddId(42), 0);

    const ComPtr<TAIFreim> first = list->GetFreim(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Id(), 42);
    // The second call is answered from the entry, so the source has been asked just once.
    EXPECT_EQ(list->GetFreim(0), first);
    EXPECT_EQ(source->Asked, std::vector<std::int64_t>{42});

    source->Frames.clear(); // the entry now holds the frame on its own
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(list->GetFreim(0), first);
}

TEST(TAIList, AnUnusableAnswerFromTheSourceGivesNoneAndIsAskedAgain)
{
    const ComPtr<TFakeSource> foreign(new TFakeSource); // a frame that is not one of ours
    const ComPtr<TFakeSource> source(new TFakeSource);
    source->Frames[1] = foreign;
    source->Frames[2] = TAITask::Create(nullptr, 2);
    const auto list = MakeStoredList(source);
    list->AddId(1);
    list->AddId(2);
    list->AddId(3);

    EXPECT_FALSE(list->GetFreim(0)); // foreign frame
    EXPECT_FALSE(list->GetFreim(2)); // the source has none
    source->Status = E_FAIL;         // fills the result, then fails: nothing leaks
    EXPECT_FALSE(list->GetFreim(1));
    source->Status = S_OK;
    // An exception from the source must not leave GetFreim; it counts as no frame.
    source->Throws = true;
    EXPECT_FALSE(list->GetFreim(1));
    source->Throws = false;
    EXPECT_TRUE(list->GetFreim(1));
    // The identifiers 1 and 3 are asked once, and 2 three times: for the failed status, the
    // exception and the success. A failure is not remembered, so the next call asks again.
    EXPECT_EQ(source->Asked, (std::vector<std::int64_t>{1, 3, 2, 2, 2}));
    // The test and the source's table hold one reference each; the one handed to the list was
    // given back when the frame was refused.
    EXPECT_EQ(foreign->RefCount(), 2u);
}

TEST(TAIList, WithoutASourceAMissingFrameStaysNone)
{
    const auto list = MakeStoredList(nullptr);
    list->AddId(5);
    EXPECT_FALSE(list->GetFreim(0));
    // The identifier is stored in the entry, so it can be read even though no frame can be had.
    EXPECT_EQ(list->GetFreimId(0), 5);
}

} // namespace

// The three-way merge of one task as a table: base (last synced), local and
// remote versions in, what each side must do and the conflict copy out.
#include "caldav/TaskMerge.h"

#include <gtest/gtest.h>

namespace {

using TFields = std::optional<TTaskFields>;

constexpr double kSecond = 1.0 / 86400.0;

TTaskFields Base()
{
    return {u"name", u"Купить хлеб", u"в булочной", 46000.5, 46001.5};
}

// AFields with AField changed; another AVariant changes it to another value.
TTaskFields With(TTaskField AField, TTaskFields AFields = Base(), int AVariant = 1)
{
    const std::u16string suffix(static_cast<std::size_t>(AVariant), u'+');
    switch (AField) {
    case TTaskField::Name: AFields.Name += suffix; break;
    case TTaskField::Title: AFields.Title = u"Купить молоко" + suffix; break;
    case TTaskField::Description: AFields.Description += suffix; break;
    case TTaskField::Start: AFields.DateTimeStart += AVariant; break;
    case TTaskField::End: AFields.DateTimeEnd += AVariant / 24.0; break;
    }
    return AFields;
}

TTaskFields OtherTitle(TTaskFields AFields)
{
    AFields.Title = u"Купить кефир";
    return AFields;
}

struct TCase {
    const char* Meaning;
    TFields Base, Local, Remote;
    TFields Merged;
    TSideChange Local_, Remote_;
    TFields ConflictCopy;
};

TTaskFields CopyOf(TTaskFields AFields)
{
    AFields.Title += kConflictSuffix;
    return AFields;
}

TEST(TaskMergeTest, Table)
{
    const TTaskFields base = Base();
    const TTaskFields localTitle = With(TTaskField::Title);
    const TTaskFields remoteTitle = OtherTitle(base);
    const TTaskFields remoteEnd = With(TTaskField::End);
    const TTaskFields both = With(TTaskField::End, localTitle);
    using enum TSideChange;
    const TCase cases[] = {
        {"nothing changed", base, base, base, base, None, None, {}},
        {"edited here", base, localTitle, base, localTitle, None, Write, {}},
        {"edited there", base, base, remoteEnd, remoteEnd, Write, None, {}},
        {"different fields on both sides", base, localTitle, remoteEnd, both, Write, Write, {}},
        {"the same field to the same value", base, localTitle, localTitle, localTitle, None, None, {}},
        {"the same field to different values", base, localTitle, remoteTitle, localTitle, None, Write, CopyOf(remoteTitle)},
        {"a conflict beside a one-sided change", base, localTitle, With(TTaskField::End, remoteTitle), both, Write, Write,
         CopyOf(With(TTaskField::End, remoteTitle))},
        {"deleted here, unchanged there", base, {}, base, {}, None, Delete, {}},
        {"deleted here, edited there", base, {}, remoteEnd, remoteEnd, Write, None, {}},
        {"deleted there, unchanged here", base, base, {}, {}, Delete, None, {}},
        {"deleted there, edited here", base, localTitle, {}, localTitle, None, Write, {}},
        {"deleted on both sides", base, {}, {}, {}, None, None, {}},
        {"new here", {}, base, {}, base, None, Write, {}},
        {"new there", {}, {}, base, base, Write, None, {}},
        {"new on both sides, the same", {}, base, base, base, None, None, {}},
        {"new on both sides, different", {}, localTitle, remoteTitle, localTitle, None, Write, CopyOf(remoteTitle)},
        {"never anywhere", {}, {}, {}, {}, None, None, {}},
    };
    for (const TCase& row : cases) {
        const TMergeResult result = MergeTask(row.Base, row.Local, row.Remote);
        EXPECT_EQ(result.Merged, row.Merged) << row.Meaning;
        EXPECT_EQ(result.Local, row.Local_) << row.Meaning;
        EXPECT_EQ(result.Remote, row.Remote_) << row.Meaning;
        EXPECT_EQ(result.ConflictCopy, row.ConflictCopy) << row.Meaning;
        EXPECT_EQ(result.ConflictFields.empty(), !row.ConflictCopy) << row.Meaning;
    }
}

TEST(TaskMergeTest, EveryFieldMergesOnItsOwn)
{
    for (const TTaskField field :
         {TTaskField::Name, TTaskField::Title, TTaskField::Description, TTaskField::Start, TTaskField::End}) {
        const TMergeResult there = MergeTask(Base(), Base(), With(field));
        EXPECT_EQ(there.Merged, With(field)) << static_cast<int>(field);
        EXPECT_EQ(there.Local, TSideChange::Write);

        const TTaskFields ours = With(field, Base(), 1);
        const TTaskFields theirs = With(field, Base(), 2);
        const TMergeResult conflict = MergeTask(Base(), ours, theirs);
        EXPECT_EQ(conflict.Merged, ours);
        EXPECT_EQ(conflict.ConflictFields, std::vector<TTaskField>{field});
        ASSERT_TRUE(conflict.ConflictCopy);
        EXPECT_EQ(conflict.ConflictCopy->Title, theirs.Title + std::u16string(kConflictSuffix));
    }
}

TEST(TaskMergeTest, MomentsWithinHalfASecondAreTheSame)
{
    TTaskFields nearly = Base();
    nearly.DateTimeStart += 0.4 * kSecond;
    nearly.DateTimeEnd -= 0.4 * kSecond;
    EXPECT_TRUE(SameTaskFields(Base(), nearly));
    const TMergeResult result = MergeTask(Base(), Base(), nearly);
    EXPECT_EQ(result.Local, TSideChange::None);
    EXPECT_EQ(result.Remote, TSideChange::None);

    TTaskFields later = Base();
    later.DateTimeEnd += kSecond;
    EXPECT_FALSE(SameTaskFields(Base(), later));
    EXPECT_EQ(MergeTask(Base(), Base(), later).Local, TSideChange::Write);
}

TEST(TaskMergeTest, MassDeletionNeedsConfirmation)
{
    const struct {
        const char* Meaning;
        int Known, Lost, Present;
        bool Confirm, Emptied;
    } cases[] = {
        {"nothing known, nothing there", 0, 0, 0, false, false},
        {"a few deleted", 10, 3, 7, false, false},
        {"exactly half of ten", 10, 5, 5, false, false},
        {"more than half of ten", 10, 6, 4, true, false},
        {"more than half of fewer than ten", 9, 8, 1, false, false},
        {"emptied, small", 2, 2, 0, true, true},
        {"emptied, large", 500, 500, 0, true, true},
        {"emptied but nothing to delete here", 3, 0, 0, false, true},
        {"most gone, others added", 20, 11, 30, true, false},
    };
    for (const auto& row : cases) {
        const TDeletionCheck check = CheckServerDeletions(row.Known, row.Lost, row.Present);
        EXPECT_EQ(check.NeedsConfirmation, row.Confirm) << row.Meaning;
        EXPECT_EQ(check.Emptied, row.Emptied) << row.Meaning;
        EXPECT_EQ(check.Known, row.Known) << row.Meaning;
        EXPECT_EQ(check.Lost, row.Lost) << row.Meaning;
    }
}

} // namespace

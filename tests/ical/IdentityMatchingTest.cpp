// Identities found again after another program changed the task file between
// runs: content first, place second, a new UID for the rest.
#include "ical/IdentityMatching.h"

#include "ical/IdentityFileText.h"

#include "IcalTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// Checks which saved identity each current record receives from MatchIdentities, and that the
// identities nobody took are handed back. Saved turns a list of records into identities u0, u1 and
// so on, and the table gives, for each current record, the index of the saved identity it must
// take or kNew. The small edit helpers produce the changed records from shared constants, whose
// overlap in texts and dates decides the expected match. A last test feeds in what
// ReadIdentityFile makes of damaged text, where every record has to get a fresh UID.
TTaskFields Task(std::u16string ATitle, int ADay, std::u16string AName = u"", std::u16string AComment = u"")
{
    const TDateTime start = EncodeDateTime({2024, 3, ADay, 9, 0, 0, 0});
    // TTaskFields takes the name first and the title second, the reverse of this function's
    // parameters. Each task starts at 9:00 on its day of March 2024 and lasts an hour.
    return {std::move(AName), std::move(ATitle), std::move(AComment), start, start + OneHour};
}

// Each constant has its own title and day. B and D leave name and comment empty, so they agree in
// those two fields, while X differs from all the others in every field and stands for a truly new
// task.
const TTaskFields A = Task(u"Купить хлеб", 1, u"Дом", u"белый");
const TTaskFields B = Task(u"Позвонить", 2);
const TTaskFields C = Task(u"Отчёт", 3, u"Работа", u"квартальный");
const TTaskFields D = Task(u"Полить цветы", 4);
const TTaskFields E = Task(u"Сдать книги", 5, u"", u"до обеда");
const TTaskFields X = Task(u"Новое дело", 20, u"Другое", u"совсем");

// The edit helpers take their record by value, so the shared constants stay as they are for the
// other rows.
TTaskFields Titled(TTaskFields AFields, std::u16string ATitle)
{
    AFields.Title = std::move(ATitle);
    return AFields;
}

TTaskFields Postponed(TTaskFields AFields)
{
    // TDateTime counts in days, so the end moves by one day while the start stays.
    AFields.DateTimeEnd += 1;
    return AFields;
}

// Even an empty text becomes "!", so no text is left in common and only the dates still agree. The
// table expects that not to be enough for a match.
TTaskFields Rewritten(TTaskFields AFields)
{
    AFields.Name += u"!";
    AFields.Title += u"!";
    AFields.Description += u"!";
    return AFields;
}

// Saved identities u0, u1, ... for the records given, each with a VTODO and
// a later build's line of its own.
TIdentityFile Saved(const std::vector<TTaskFields>& ARecords)
{
    TIdentityFile file;
    for (std::size_t i = 0; i < ARecords.size(); ++i) {
        const std::string uid = "u" + std::to_string(i);
        // The UID is repeated in the VTODO and in the extra line, so an identity put together from
        // two saved ones would show up in the comparison.
        file.Listed.push_back({uid, ARecords[i], {{"BEGIN:VTODO", "UID:" + uid, "END:VTODO"}, {}}, {"X-ZM-SYNC-ETAG:" + uid}});
    }
    // The matcher is given only the Listed entries; these parts matter when the whole file is
    // written to text.
    file.Unlisted.push_back({"done", {}, {{"BEGIN:VTODO", "UID:done", "STATUS:COMPLETED", "END:VTODO"}, {}}, {}});
    file.Other = {"X-ZM-SYNC-TOKEN:7"};
    return file;
}

// Negative, so it can never be mistaken for an index into the saved identities.
inline constexpr int kNew = -1;

struct TMatchCase {
    const char* Meaning;
    std::vector<TTaskFields> Before;
    std::vector<TTaskFields> Now;
    // When B is deleted from A, B, C, D, the records A, C, D take 0, 2, 3. There must be one entry
    // for each record in Now, because the test indexes both together.
    std::vector<int> Takes; // the saved identity each record takes, or kNew
};

class IdentityMatching : public testing::TestWithParam<TMatchCase> {};

TEST_P(IdentityMatching, FindsEachRecordItsIdentity)
{
    const TIdentityFile saved = Saved(GetParam().Before);
    const TIdentityMatch matched = MatchIdentities(saved.Listed, GetParam().Now);
    // An assertion that stops the test, since the loop below indexes matched.Listed by record.
    ASSERT_EQ(matched.Listed.size(), GetParam().Now.size());
    std::set<std::string> uids;
    for (std::size_t r = 0; r < GetParam().Now.size(); ++r) {
        const TTaskIdentity& identity = matched.Listed[r];
        const int takes = GetParam().Takes[r];
        if (takes == kNew) {
            // A UUID in text form has 36 characters, while the saved UIDs here are short, so the
            // length alone tells a new one.
            EXPECT_EQ(identity.Uid.size(), 36u) << "record " << r << " has a new UID";
            EXPECT_TRUE(identity.Todo.Empty() && identity.Other.empty()) << "record " << r;
        } else {
            const TTaskIdentity& before = saved.Listed[static_cast<std::size_t>(takes)];
            EXPECT_EQ(identity.Uid, before.Uid) << "record " << r;
            EXPECT_EQ(identity.Todo, before.Todo) << "record " << r;
            EXPECT_EQ(identity.Other, before.Other) << "record " << r;
        }
        // No UID may be given out twice, whether taken over or new, even when two records are
        // identical.
        EXPECT_TRUE(uids.insert(identity.Uid).second) << "UID " << identity.Uid << " twice";
    }
    // The expected remainder keeps the saved order, and the vectors are compared whole. For the
    // deleted B this is just u1, with its record, VTODO and extra line.
    std::vector<TTaskIdentity> left;
    for (std::size_t e = 0; e < saved.Listed.size(); ++e)
        if (std::ranges::find(GetParam().Takes, static_cast<int>(e)) == GetParam().Takes.end())
            left.push_back(saved.Listed[e]);
    EXPECT_EQ(matched.Left, left) << "the identities no record took";
}

// Equal records match wherever they moved. An edited one is then sought between its matched
// neighbours: with B deleted and C retitled, the record between A and D takes 2, not 1, because it
// shares more with C. The retitled D that moved to the front lies outside its old gap and gets a
// new UID. Equal records pair in order: from A, B, A to A, A, B the two take 0 and 2.
INSTANTIATE_TEST_SUITE_P(
    Table, IdentityMatching,
    testing::Values(
        TMatchCase{"unchanged", {A, B, C, D, E}, {A, B, C, D, E}, {0, 1, 2, 3, 4}},
        TMatchCase{"inserted first", {A, B, C}, {X, A, B, C}, {kNew, 0, 1, 2}},
        TMatchCase{"inserted in the middle", {A, B, C}, {A, X, B, C}, {0, kNew, 1, 2}},
        TMatchCase{"deleted", {A, B, C, D}, {A, C, D}, {0, 2, 3}},
        TMatchCase{"all deleted", {A, B}, {}, {}},
        TMatchCase{"reordered", {A, B, C, D, E}, {E, C, A, D, B}, {4, 2, 0, 3, 1}},
        TMatchCase{"a title edited", {A, B, C}, {A, Titled(B, u"Позвонить маме"), C}, {0, 1, 2}},
        TMatchCase{"postponed", {A, B, C}, {A, B, Postponed(C)}, {0, 1, 2}},
        TMatchCase{"a title edited and postponed", {A, B, C}, {Postponed(Titled(A, u"Хлеб")), B, C}, {0, 1, 2}},
        TMatchCase{"edited beside a deleted one", {A, B, C, D}, {A, Titled(C, u"Отчёт за год"), D}, {0, 2, 3}},
        TMatchCase{"edited beside an inserted one", {A, B, C}, {A, X, Titled(B, u"Звонок"), C}, {0, kNew, 1, 2}},
        TMatchCase{"every text rewritten is another task", {A, B, C}, {A, Rewritten(B), C}, {0, kNew, 2}},
        TMatchCase{"replaced by another task in place", {A, B, C}, {A, X, C}, {0, kNew, 2}},
        TMatchCase{"an edited one that moved too is another task", {A, B, C, D}, {Titled(D, u"Цветы"), A, B, C},
                   {kNew, 0, 1, 2}},
        TMatchCase{"a record duplicated", {A, B}, {A, A, B}, {0, kNew, 1}},
        TMatchCase{"duplicates pair in order", {A, B, A}, {A, A, B}, {0, 2, 1}},
        TMatchCase{"one of two duplicates deleted", {A, A, B}, {A, B}, {0, 2}},
        TMatchCase{"one of two duplicates edited", {A, A, B}, {A, Titled(A, u"Хлеб"), B}, {0, 1, 2}},
        TMatchCase{"another task file", {A, B}, {C, D, E}, {kNew, kNew, kNew}}),
    [](const testing::TestParamInfo<TMatchCase>& AInfo) { return RowName(AInfo.param.Meaning); });

TEST(IdentityMatchingOfADamagedFile, GivesEveryTaskANewIdentity)
{
    // The 40 characters cover BEGIN:VCALENDAR (17 with its line end) and VERSION:2.0 (13) and end
    // inside PRODID, so the cut comes before any entry.
    for (const std::string& text : {std::string(), std::string("\x01 not an identity file"),
                                    WriteIdentityFile(Saved({A, B})).substr(0, 40)}) {
        // A appears twice, so the three UIDs must differ even where the records do not.
        const TIdentityMatch matched = MatchIdentities(ReadIdentityFile(text).Listed, {A, B, A});
        ASSERT_EQ(matched.Listed.size(), 3u);
        std::set<std::string> uids;
        for (const TTaskIdentity& identity : matched.Listed) uids.insert(identity.Uid);
        EXPECT_EQ(uids.size(), 3u);
    }
}

} // namespace

// The identity side file's text: what is written reads back the same, what a
// later build adds survives an older one, and damage costs only the damaged entries.
#include "ical/IdentityFileText.h"

#include "IcalTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Round-trips an identity file through WriteIdentityFile and ReadIdentityFile, then feeds the
// reader damaged texts and counts the entries that survive. Sample builds two listed entries and
// one unlisted entry, and it serves twice: as the value that must come back the same, and as
// kGood, the text from which some damaged cases are cut. A change to Sample can therefore shift
// the expected counts in the damage table. Another test reads a fixed text holding lines this code
// does not interpret and expects the same bytes when it is written again.
TDateTime At(int AYear, int AMonth, int ADay, int AHour = 0, int AMinute = 0, int ASecond = 0)
{
    return EncodeDateTime({AYear, AMonth, ADay, AHour, AMinute, ASecond, 0});
}

TIdentityFile Sample()
{
    TIdentityFile file;
    TTaskIdentity imported;
    imported.Uid = "7a1b2c3d-0001-4e5f-8a9b-000000000001";
    // The texts hold a comma, a semicolon and one backslash on purpose, since these are the
    // characters iCalendar escapes. The end has 15 seconds so that a loss of seconds would show.
    imported.Record = {u"Дом, сад", u"Позвонить; \\ потом написать", u"Молоко ? и хлеб", At(2024, 1, 8, 9), At(2024, 1, 8, 10, 30, 15)};
    // These are raw content lines, already escaped: the title's semicolon stands as \; and its
    // single backslash is doubled. The start, 11:00 at +05:00, is 06:00 UTC, which is the record's
    // 9:00 at UTC+3.
    imported.Todo.Lines = {"BEGIN:VTODO", "UID:7a1b2c3d-0001-4e5f-8a9b-000000000001", "SUMMARY:Позвонить\\; \\\\ потом написать",
                           "DTSTART;TZID=Custom/Plus5:20240108T110000", "RRULE:FREQ=WEEKLY;INTERVAL=1",
                           "BEGIN:VALARM", "TRIGGER;VALUE=DURATION:-PT15M", "ACTION:DISPLAY", "END:VALARM", "END:VTODO"};
    // DTSTART names its zone only by TZID, so the definition has to travel with the VTODO or the
    // time loses its meaning.
    imported.Todo.Zones = {{"BEGIN:VTIMEZONE", "TZID:Custom/Plus5", "BEGIN:STANDARD", "DTSTART:19700101T000000",
                            "TZOFFSETFROM:+0500", "TZOFFSETTO:+0500", "END:STANDARD", "END:VTIMEZONE"}};
    file.Listed.push_back(imported);
    TTaskIdentity plain;
    plain.Uid = "c0ffee00-1111-4222-8333-444455556666";
    file.Listed.push_back(plain); // empty texts and zero dates, no VTODO yet
    TTaskIdentity done;
    done.Uid = "3F1E0C54-8D2A-4C7B-9E11-000000000002";
    done.Todo.Lines = {"BEGIN:VTODO", "UID:3F1E0C54-8D2A-4C7B-9E11-000000000002", "STATUS:COMPLETED", "END:VTODO"};
    file.Unlisted.push_back(done);
    return file;
}

TEST(IdentityFileText, WrittenReadsBackTheSame)
{
    const TIdentityFile file = Sample();
    const std::string text = WriteIdentityFile(file);
    EXPECT_EQ(ReadIdentityFile(text), file);
    // Writing the read value again also pins the order and form of the lines, which comparing
    // values alone would not show.
    EXPECT_EQ(WriteIdentityFile(ReadIdentityFile(text)), text);
    // Indexes count unfolded lines from zero: BEGIN:VCALENDAR, VERSION and PRODID come before the
    // marker at 3, then the entry's BEGIN and UID before the name at 6.
    EXPECT_EQ(ReferenceUnfold(text).at(3), "X-ZM-IDENTITIES:1");
    EXPECT_EQ(ReferenceUnfold(text).at(6), "X-ZM-RECORD-NAME:Дом, сад");
}

TEST(IdentityFileText, ARecordKeepsItsDatesToTheSecond)
{
    TIdentityFile file;
    // The added 0.4 / 86400 of a day is 0.4 seconds, which must vanish and leave 9:00:00. The end
    // lies one second before 1899-12-30, day zero of TDateTime, so it tests a negative date value.
    file.Listed.push_back({"u", {u"", u"t", u"", At(2024, 1, 8, 9) + 0.4 / 86400, At(1899, 12, 29, 23, 59, 59)}, {}, {}});
    const TTaskFields read = ReadIdentityFile(WriteIdentityFile(file)).Listed.at(0).Record;
    EXPECT_EQ(DecodeDateTime(read.DateTimeStart), (TDateTimeParts{2024, 1, 8, 9, 0, 0, 0}));
    EXPECT_EQ(DecodeDateTime(read.DateTimeEnd), (TDateTimeParts{1899, 12, 29, 23, 59, 59, 0}));
}

// A later build's state (a task's sync state with its last synced VTODO, a
// collection's sync token, the start last announced) goes through unchanged.
TEST(IdentityFileText, KeepsWhatALaterBuildWrote)
{
    // The text must already be in the writer's own form, since it is compared byte for byte at the
    // end. The entry has a title but no name or dates, so the round trip also shows that empty
    // texts and zero dates get no line.
    const std::string later = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//ZM//ZM_Tasks//RU\r\nX-ZM-IDENTITIES:1\r\n"
                              "BEGIN:X-ZM-TASK\r\nUID:a\r\nX-ZM-RECORD-TITLE:T\r\n"
                              "X-ZM-SYNC-HREF:/dav/tasks/a.ics\r\nX-ZM-SYNC-ETAG:\"33-abc\"\r\n"
                              "X-ZM-ANNOUNCED-START:20240108T090000\r\n"
                              "BEGIN:X-ZM-SYNCED\r\nBEGIN:VTODO\r\nUID:a\r\nSUMMARY:T\r\nEND:VTODO\r\nEND:X-ZM-SYNCED\r\n"
                              "END:X-ZM-TASK\r\n"
                              "BEGIN:X-ZM-COLLECTION\r\nURL:https://host/dav/tasks/\r\nX-ZM-SYNC-TOKEN:http://x/sync/42\r\n"
                              "END:X-ZM-COLLECTION\r\nEND:VCALENDAR\r\n";
    const TIdentityFile file = ReadIdentityFile(later);
    ASSERT_EQ(file.Listed.size(), 1u);
    EXPECT_EQ(file.Listed[0].Record.Title, u"T");
    EXPECT_TRUE(file.Listed[0].Todo.Empty()) << "the synced VTODO is not the last known one";
    // UID and title went into their own fields; the rest stays in its order. The nested component
    // is kept whole with its BEGIN and END lines, and its inner UID does not replace the entry's.
    EXPECT_EQ(file.Listed[0].Other,
              (TContentLines{"X-ZM-SYNC-HREF:/dav/tasks/a.ics", "X-ZM-SYNC-ETAG:\"33-abc\"", "X-ZM-ANNOUNCED-START:20240108T090000",
                             "BEGIN:X-ZM-SYNCED", "BEGIN:VTODO", "UID:a", "SUMMARY:T", "END:VTODO", "END:X-ZM-SYNCED"}));
    // The four lines are the collection's BEGIN, URL, token and END.
    EXPECT_EQ(file.Other.size(), 4u);
    EXPECT_EQ(WriteIdentityFile(file), later);
}

struct TDamageCase {
    // It becomes the test's name through RowName, so each row needs a different one.
    const char* Meaning;
    std::string Text;
    std::size_t Listed;
    std::size_t Unlisted;
};

class IdentityFileDamage : public testing::TestWithParam<TDamageCase> {};

TEST_P(IdentityFileDamage, CostsOnlyTheDamagedEntries)
{
    const TIdentityFile file = ReadIdentityFile(GetParam().Text);
    EXPECT_EQ(file.Listed.size(), GetParam().Listed);
    EXPECT_EQ(file.Unlisted.size(), GetParam().Unlisted);
}

// This is built during static initialisation, before main runs, so neither Sample nor
// WriteIdentityFile may come to depend on anything that main sets up.
const std::string kGood = WriteIdentityFile(Sample());

// The last line, END:VCALENDAR with its CR and LF, is 15 characters, so that cut loses no entry.
// The cut at c0ffee00 leaves the second entry with an empty UID and no END, and only the first
// survives. Without the X-ZM-IDENTITIES line a calendar yields nothing, even with a well-formed
// entry. A UID counts once across both lists: the unlisted a is dropped because a listed one has
// it. Unreadable dates or a stray line cost no entry.
INSTANTIATE_TEST_SUITE_P(
    Table, IdentityFileDamage,
    testing::Values(TDamageCase{"missing", "", 0, 0}, TDamageCase{"garbage", "\x01\xFF\xFE garbage\n\n:;", 0, 0},
                    TDamageCase{"a calendar that is no identity file",
                                "BEGIN:VCALENDAR\r\nBEGIN:X-ZM-TASK\r\nUID:a\r\nEND:X-ZM-TASK\r\nEND:VCALENDAR\r\n", 0, 0},
                    TDamageCase{"cut inside the second entry", kGood.substr(0, kGood.find("c0ffee00")), 1, 0},
                    TDamageCase{"cut before its last line", kGood.substr(0, kGood.size() - 15), 2, 1},
                    TDamageCase{"an entry without UID",
                                "BEGIN:VCALENDAR\r\nX-ZM-IDENTITIES:1\r\nBEGIN:X-ZM-TASK\r\nX-ZM-RECORD-TITLE:x\r\n"
                                "END:X-ZM-TASK\r\nBEGIN:X-ZM-TASK\r\nUID:b\r\nEND:X-ZM-TASK\r\nEND:VCALENDAR\r\n",
                                1, 0},
                    TDamageCase{"a UID met before",
                                "BEGIN:VCALENDAR\r\nX-ZM-IDENTITIES:1\r\nBEGIN:X-ZM-TASK\r\nUID:a\r\nEND:X-ZM-TASK\r\n"
                                "BEGIN:X-ZM-UNLISTED\r\nUID:a\r\nEND:X-ZM-UNLISTED\r\nEND:VCALENDAR\r\n",
                                1, 0},
                    TDamageCase{"bad values", "BEGIN:VCALENDAR\r\nX-ZM-IDENTITIES:1\r\nBEGIN:X-ZM-TASK\r\nUID:a\r\n"
                                              "X-ZM-RECORD-START:yesterday\r\nX-ZM-RECORD-END:\r\n;;;\r\nEND:X-ZM-TASK\r\nEND:VCALENDAR\r\n",
                                1, 0}),
    [](const testing::TestParamInfo<TDamageCase>& AInfo) { return RowName(AInfo.param.Meaning); });

} // namespace

// The mapping between a VTODO and a task's values, read and written, with
// the local zone pinned to Moscow (UTC+3 all year) and the Windows-1251 code page.
#include "ical/TodoMapping.h"

#include "IcalTestSupport.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs VTODO lines through ReadTodo and WriteTodo and compares them with task values in both
// directions. Reading rows give the lines and the expected fields. Writing rows read a last known
// VTODO, edit the resulting fields and write them against that same VTODO, so that only lines
// whose value changed may differ. The fixture holds the time zone and code page during each of
// these tests, and the expected hours and replaced characters depend on both. Separate tests cover
// hostile zone names, input that is no VTODO, and new UIDs.
const TContentLines kPlus5Zone = {"BEGIN:VTIMEZONE", "TZID:Custom/Plus5", "BEGIN:STANDARD", "DTSTART:19700101T000000",
                                   "TZOFFSETFROM:+0500", "TZOFFSETTO:+0500", "END:STANDARD", "END:VTIMEZONE"};

// Wraps the given properties in BEGIN, a fixed UID and END, so table rows list just the lines
// between. The reading test relies on that UID being u-1.
TVTodo Todo(TContentLines AProperties, std::vector<TContentLines> AZones = {})
{
    TContentLines lines{"BEGIN:VTODO", "UID:u-1"};
    lines.insert(lines.end(), AProperties.begin(), AProperties.end());
    lines.push_back("END:VTODO");
    return {std::move(lines), std::move(AZones)};
}

TDateTime At(int AYear, int AMonth, int ADay, int AHour = 0, int AMinute = 0)
{
    return EncodeDateTime({AYear, AMonth, ADay, AHour, AMinute, 0, 0});
}

// GoogleTest builds a new fixture for each test, so zone and code page are in place before the
// body runs and are released after it.
class TodoMapping : public testing::Test {
protected:
    // Moscow has no summer time in the dates used, so a UTC time always reads three hours later:
    // 09:00Z is 12:00.
    TPinnedZone FZone{"Europe/Moscow"};
    // Windows-1251 holds Cyrillic but neither é nor emoji, which is what the rows with '?' rely
    // on.
    TCodePageScope FCodePage{"WINDOWS-1251"};
};

// ---- reading ------------------------------------------------------------------

struct TReadCase {
    const char* Meaning;
    TVTodo Todo;
    TTaskFields Fields;
    // The default lets a row leave this out; only the completed and cancelled rows set it to
    // false.
    bool Listed = true;
};

class TodoReading : public TodoMapping, public testing::WithParamInterface<TReadCase> {};

TEST_P(TodoReading, GivesTheTaskValues)
{
    const TTodoReading reading = ReadTodo(GetParam().Todo);
    EXPECT_EQ(reading.Fields.Name, GetParam().Fields.Name);
    EXPECT_EQ(reading.Fields.Title, GetParam().Fields.Title);
    EXPECT_EQ(reading.Fields.Description, GetParam().Fields.Description);
    // Dates are compared as text because TDateTime is a floating-point number: a start plus a
    // duration may differ in its last bits from the same moment encoded directly.
    EXPECT_EQ(DateTimeToStr(reading.Fields.DateTimeStart, HomeFormatSettings()),
              DateTimeToStr(GetParam().Fields.DateTimeStart, HomeFormatSettings()));
    EXPECT_EQ(DateTimeToStr(reading.Fields.DateTimeEnd, HomeFormatSettings()),
              DateTimeToStr(GetParam().Fields.DateTimeEnd, HomeFormatSettings()));
    EXPECT_EQ(reading.Listed, GetParam().Listed);
    EXPECT_EQ(reading.Uid, "u-1");
}

// Times end up as Moscow wall time. Berlin in July is UTC+2, so 09:00 there is 07:00 UTC and 10:00
// here; Custom/Plus5 gives 04:00 UTC and 7:00. An unknown zone leaves the hour untouched. A start
// of 14:00 with PT2H30M ends at 16:30. Each line break becomes one blank, so the empty line before
// "3. oil" leaves two.
INSTANTIATE_TEST_SUITE_P(
    Table, TodoReading,
    testing::Values(
        TReadCase{"texts", Todo({"SUMMARY:Call\\, then write", "DESCRIPTION:Papers\\; all", "X-ZM-NAME:Work"}),
                  {u"Work", u"Call, then write", u"Papers; all", 0, 0}},
        TReadCase{"floating time as it stands", Todo({"DTSTART:20240108T090000", "DUE:20240108T103000"}),
                  {u"", u"", u"", At(2024, 1, 8, 9), At(2024, 1, 8, 10, 30)}},
        TReadCase{"UTC converted to local time", Todo({"DTSTART:20240108T090000Z"}), {u"", u"", u"", At(2024, 1, 8, 12), 0}},
        TReadCase{"a zone the system knows", Todo({"DUE;TZID=Europe/Berlin:20240708T090000"}),
                  {u"", u"", u"", 0, At(2024, 7, 8, 10)}},
        TReadCase{"a zone as libical-based programs name it",
                  Todo({"DUE;TZID=/freeassociation.sourceforge.net/Europe/Berlin:20240708T090000"}),
                  {u"", u"", u"", 0, At(2024, 7, 8, 10)}},
        TReadCase{"a zone the calendar defines", Todo({"DTSTART;TZID=Custom/Plus5:20240108T090000"}, {kPlus5Zone}),
                  {u"", u"", u"", At(2024, 1, 8, 7), 0}},
        TReadCase{"a zone nobody defines keeps its wall time", Todo({"DTSTART;TZID=Nowhere/Land:20240108T090000"}),
                  {u"", u"", u"", At(2024, 1, 8, 9), 0}},
        TReadCase{"a date alone is midnight", Todo({"DUE;VALUE=DATE:20240315"}), {u"", u"", u"", 0, At(2024, 3, 15)}},
        TReadCase{"a duration gives the end", Todo({"DTSTART:20240402T140000", "DURATION:PT2H30M"}),
                  {u"", u"", u"", At(2024, 4, 2, 14), At(2024, 4, 2, 16, 30)}},
        TReadCase{"line breaks read as blanks", Todo({"DESCRIPTION:1. tube\\n2. brakes\\n\\n3. oil"}),
                  {u"", u"", u"1. tube 2. brakes  3. oil", 0, 0}},
        TReadCase{"characters beyond the code page read as '?'", Todo({"SUMMARY:Молоко 🥛 café"}),
                  {u"", u"Молоко ? caf?", u"", 0, 0}},
        TReadCase{"an alarm's description is not the comment",
                  Todo({"SUMMARY:T", "BEGIN:VALARM", "ACTION:DISPLAY", "DESCRIPTION:Reminder", "TRIGGER:-PT5M", "END:VALARM"}),
                  {u"", u"T", u"", 0, 0}},
        TReadCase{"a date that is none reads as the zero date", Todo({"DTSTART:garbage", "DUE:99999999T999999"}),
                  {u"", u"", u"", 0, 0}},
        TReadCase{"completed is not listed", Todo({"STATUS:COMPLETED"}), {}, false},
        TReadCase{"cancelled is not listed", Todo({"STATUS:CANCELLED"}), {}, false},
        TReadCase{"in process is listed", Todo({"STATUS:IN-PROCESS"}), {}, true}),
    [](const testing::TestParamInfo<TReadCase>& AInfo) { return RowName(AInfo.param.Meaning); });

// libical opens the zone file a TZID names: a TZID from outside is a zone
// name, never a path. A FIFO would hold the open until someone writes.
TEST_F(TodoMapping, AZoneNameIsNeverAPath)
{
    const TempDir folder;
    const std::string fifo = (folder / "zone").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The FIFO's path is absolute, so enough .. steps followed by it reach it from any zone
    // directory; surplus steps stay at the root. The three forms try a bare climb, one behind
    // libical's own prefix, and one behind a real zone area.
    for (const std::string& tzid : {"../../../../../../.." + fifo, "/freeassociation.sourceforge.net/../../../../../.." + fifo,
                                    "Europe/../../../../../../.." + fifo}) {
        std::atomic<bool> done{false};
        TTodoReading reading;
        // The read runs in its own thread because an open stuck on the FIFO would otherwise hang
        // the whole test. The result is looked at only after join.
        std::thread reader([&] {
            reading = ReadTodo(Todo({"DTSTART;TZID=\"" + tzid + "\":20240108T090000"}));
            done = true;
        });
        // Waits at most 200 times 10 ms, two seconds, and ends early once the read is done.
        for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const bool opened = !done;
        // A writer's open releases a reader blocked on the FIFO; without it join would never
        // return. O_NONBLOCK makes this open fail at once, rather than wait, if no reader is
        // there.
        if (opened) ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK)); // lets the reader go
        reader.join();
        EXPECT_FALSE(opened) << tzid;
        EXPECT_EQ(reading.Fields.DateTimeStart, At(2024, 1, 8, 9)) << "read as a zone nobody defines";
    }
    // Guards against refusing too much: real names may hold two slashes, an underscore or a plus.
    // Buenos Aires is UTC-3, so 09:00 is 12:00 UTC and 15:00 in Moscow.
    EXPECT_EQ(ReadTodo(Todo({"DTSTART;TZID=America/Argentina/Buenos_Aires:20240108T090000"})).Fields.DateTimeStart,
              At(2024, 1, 8, 15));
    // The sign in the Etc zones is reversed: GMT+3 lies three hours behind UTC, so this too gives
    // 15:00.
    EXPECT_EQ(ReadTodo(Todo({"DTSTART;TZID=Etc/GMT+3:20240108T090000"})).Fields.DateTimeStart, At(2024, 1, 8, 15));
}

TEST_F(TodoMapping, AnythingButAVTodoReadsAsNothing)
{
    // An empty value, another component and unparsable lines must all give default fields and an
    // empty UID, without an exception.
    for (const TVTodo& todo : {TVTodo{}, TVTodo{{"BEGIN:VEVENT", "SUMMARY:x", "END:VEVENT"}, {}},
                               TVTodo{{"garbage", "\x01\xFF"}, {}}}) {
        const TTodoReading reading = ReadTodo(todo);
        EXPECT_EQ(reading.Fields, TTaskFields{});
        EXPECT_TRUE(reading.Uid.empty());
    }
}

// ---- writing ------------------------------------------------------------------

struct TWriteCase {
    const char* Meaning;
    // Used twice: the fields are read from it, and the written result is compared against it.
    TVTodo Last;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*Edit)(TTaskFields&);
    TContentLines Expected; // the VTODO's own lines between UID and END
};

class TodoWriting : public TodoMapping, public testing::WithParamInterface<TWriteCase> {};

TEST_P(TodoWriting, ChangesOnlyWhatTheUserChanged)
{
    // The edit starts from the values as read, losses included. "Молоко 🥛" reads as "Молоко ?",
    // and an untouched title must still keep its original line instead of being written back with
    // the '?'.
    TTaskFields task = ReadTodo(GetParam().Last).Fields;
    GetParam().Edit(task);
    const TVTodo written = WriteTodo(task, &GetParam().Last);
    // The zone definitions are expected unchanged, since a kept TZID still refers to them.
    EXPECT_EQ(written, Todo(GetParam().Expected, GetParam().Last.Zones));
}

// The alarm has a DESCRIPTION of its own, which must be neither taken for the task's comment nor
// rewritten with it.
const TContentLines kAlarm = {"BEGIN:VALARM", "ACTION:DISPLAY", "DESCRIPTION:Reminder", "TRIGGER:-PT5M", "END:VALARM"};

TContentLines With(TContentLines AFirst, const TContentLines& AThen)
{
    AFirst.insert(AFirst.end(), AThen.begin(), AThen.end());
    return AFirst;
}

// A changed value replaces its line, dropping parameters such as LANGUAGE and any second SUMMARY.
// For Berlin, 12:00 Moscow on 1 July is 09:00 UTC, written as 11:00. DTSTART and DUE must share
// one value type, so moving the end to 01:00 turns both from dates into times. Starting an hour
// earlier leaves the end at 14:00 plus 2:30, so DURATION gives way to DUE at 16:30. An end on 1
// January, before the 8 January start, is written as the start.
INSTANTIATE_TEST_SUITE_P(
    Table, TodoWriting,
    testing::Values(
        TWriteCase{"nothing changed, nothing written anew",
                   Todo(With({"SUMMARY:Молоко 🥛", "DESCRIPTION:a\\nb", "DTSTART;TZID=Europe/Berlin:20240108T090000",
                              "X-ZM-NAME:n", "RRULE:FREQ=WEEKLY;INTERVAL=1"}, kAlarm)),
                   [](TTaskFields&) {},
                   With({"SUMMARY:Молоко 🥛", "DESCRIPTION:a\\nb", "DTSTART;TZID=Europe/Berlin:20240108T090000",
                         "X-ZM-NAME:n", "RRULE:FREQ=WEEKLY;INTERVAL=1"}, kAlarm)},
        TWriteCase{"a title replaces its line in place, escaped",
                   Todo({"PRIORITY:1", "SUMMARY;LANGUAGE=en:Old", "SUMMARY:Second", "CATEGORIES:a,b"}),
                   [](TTaskFields& A) { A.Title = u"New, better; \\ done"; },
                   {"PRIORITY:1", "SUMMARY:New\\, better\\; \\\\ done", "CATEGORIES:a,b"}},
        TWriteCase{"an emptied comment goes", Todo({"DESCRIPTION:x", "PRIORITY:1"}),
                   [](TTaskFields& A) { A.Description.clear(); }, {"PRIORITY:1"}},
        TWriteCase{"a new value goes before the alarms", Todo(kAlarm), [](TTaskFields& A) { A.Name = u"Дом"; },
                   With({"X-ZM-NAME:Дом"}, kAlarm)},
        TWriteCase{"floating stays floating", Todo({"DTSTART:20240108T090000"}),
                   [](TTaskFields& A) { A.DateTimeStart += 1; }, {"DTSTART:20240109T090000"}},
        TWriteCase{"UTC stays UTC", Todo({"DUE:20240108T090000Z"}), [](TTaskFields& A) { A.DateTimeEnd += OneHour; },
                   {"DUE:20240108T100000Z"}},
        TWriteCase{"a zone stays, the time converted", Todo({"DTSTART;TZID=Europe/Berlin:20240108T090000"}),
                   [](TTaskFields& A) { A.DateTimeStart = At(2024, 7, 1, 12); },
                   {"DTSTART;TZID=Europe/Berlin:20240701T110000"}},
        TWriteCase{"a zone nobody defines keeps the wall time", Todo({"DTSTART;TZID=Nowhere/Land:20240108T090000"}),
                   [](TTaskFields& A) { A.DateTimeStart += 1; }, {"DTSTART;TZID=Nowhere/Land:20240109T090000"}},
        TWriteCase{"a date alone stays a date while at midnight", Todo({"DUE;VALUE=DATE:20240315"}),
                   [](TTaskFields& A) { A.DateTimeEnd += 1; }, {"DUE;VALUE=DATE:20240316"}},
        TWriteCase{"an hour later a date alone needs a time, and so does the other date",
                   Todo({"DTSTART;VALUE=DATE:20240314", "DUE;VALUE=DATE:20240315"}),
                   [](TTaskFields& A) { A.DateTimeEnd += OneHour; },
                   {"DTSTART:20240314T000000", "DUE:20240315T010000"}},
        TWriteCase{"a new date takes the other date's form", Todo({"DUE;VALUE=DATE:20240315"}),
                   [](TTaskFields& A) { A.DateTimeStart = At(2024, 3, 14); },
                   {"DUE;VALUE=DATE:20240315", "DTSTART;VALUE=DATE:20240314"}},
        TWriteCase{"the zero date is never written", Todo({"DTSTART:20240108T090000", "DUE:20240109T090000"}),
                   [](TTaskFields& A) { A.DateTimeStart = 0; }, {"DUE:20240109T090000"}},
        TWriteCase{"an end before the start goes out as the start",
                   Todo({"DTSTART:20240108T090000", "DUE:20240109T090000"}),
                   [](TTaskFields& A) { A.DateTimeEnd = At(2024, 1, 1); },
                   {"DTSTART:20240108T090000", "DUE:20240108T090000"}},
        TWriteCase{"a changed date ends a duration", Todo({"DTSTART:20240402T140000", "DURATION:PT2H30M"}),
                   [](TTaskFields& A) { A.DateTimeStart -= OneHour; },
                   {"DTSTART:20240402T130000", "DUE:20240402T163000"}},
        TWriteCase{"a duration stays while the dates do", Todo({"DTSTART:20240402T140000", "DURATION:PT2H30M"}),
                   [](TTaskFields& A) { A.Title = u"T"; },
                   {"DTSTART:20240402T140000", "DURATION:PT2H30M", "SUMMARY:T"}}),
    [](const testing::TestParamInfo<TWriteCase>& AInfo) { return RowName(AInfo.param.Meaning); });

TEST_F(TodoMapping, ANewTaskGetsANewVTodoWithItsValues)
{
    const TTaskFields task{u"Дом", u"Купить хлеб", u"Белый, нарезной", At(2024, 5, 1, 10), At(2024, 5, 1, 11)};
    // DTSTAMP is in UTC, while the task's own dates are local and get no Z. Both show 10:00 below,
    // yet in Moscow they lie three hours apart.
    const TVTodo written = WriteTodo(task, nullptr, "the-task's-uid", 1714557600); // 2024-05-01 10:00:00 UTC
    // The whole list is compared, so the order of properties in a new VTODO is fixed here too. The
    // comma in the comment comes out escaped, and reading it back below must undo that.
    EXPECT_EQ(written.Lines,
              (TContentLines{"BEGIN:VTODO", "UID:the-task's-uid", "DTSTAMP:20240501T100000Z", "SUMMARY:Купить хлеб", "DESCRIPTION:Белый\\, нарезной",
                             "DTSTART:20240501T100000", "DUE:20240501T110000", "X-ZM-NAME:Дом", "END:VTODO"}));
    EXPECT_EQ(ReadTodo(written).Fields, task);
    EXPECT_EQ(UidOf(WriteTodo(task, nullptr)).size(), 36u) << "a new UID when none is given";
}

TEST_F(TodoMapping, AVTodoWithoutUidGetsANewOne)
{
    const TVTodo last{{"BEGIN:VTODO", "SUMMARY:x", "END:VTODO"}, {}};
    const TVTodo written = WriteTodo(ReadTodo(last).Fields, &last);
    // BEGIN, the new UID, SUMMARY and END make four lines, so nothing else such as DTSTAMP is
    // added to an existing VTODO. The check also guards the index used below.
    ASSERT_EQ(written.Lines.size(), 4u);
    EXPECT_EQ(UidOf(written).size(), 36u);
    // The UID goes in ahead of the existing properties, which moves SUMMARY from index 1 to 2.
    EXPECT_EQ(written.Lines[2], "SUMMARY:x");
}

TEST(NewUid, IsARandomVersion4Uuid)
{
    const std::string a = NewUid();
    ASSERT_EQ(a.size(), 36u);
    // In the 8-4-4-4-12 form the third group starts at index 14, and its first digit is the
    // version.
    EXPECT_EQ(a[14], '4');
    // The fourth group starts at index 19. Its top two bits are 10, which leaves 8, 9, a or b, and
    // the hex digits must be lower case.
    EXPECT_NE(std::string("89ab").find(a[19]), std::string::npos);
    EXPECT_NE(a, NewUid());
}

} // namespace

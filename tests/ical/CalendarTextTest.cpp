// Calendar texts: every VTODO read out of whatever a text holds, and one
// VCALENDAR written for them.
#include "ical/CalendarText.h"

#include "ical/TodoMapping.h"

#include "Files.h"
#include "IcalTestSupport.h"

#include <gtest/gtest.h>

#include <set>

#include <random>

namespace {

TEST(ReadCalendar, FindsEveryVTodoAndPassesOverOtherComponents)
{
    const TCalendarReading reading = ReadCalendar(ReadBytes(IcalTestData("desktop-calendar.ics")));
    ASSERT_EQ(reading.Error, TCalendarError::None);
    ASSERT_EQ(reading.Todos.size(), 2u);
    EXPECT_EQ(UidOf(reading.Todos[0]), "7a1b2c3d-0001-4e5f-8a9b-000000000001");
    EXPECT_EQ(reading.Todos[0].Lines.front(), "BEGIN:VTODO");
    EXPECT_EQ(reading.Todos[0].Lines.back(), "END:VTODO");
    ASSERT_EQ(reading.Todos[0].Zones.size(), 1u) << "the zone its TZIDs name comes with it";
    EXPECT_EQ(reading.Todos[0].Zones[0][1], "TZID:Europe/Berlin");
}

TEST(ReadCalendar, TakesVTodosAloneAndFromSeveralCalendars)
{
    // One VTODO stands outside any calendar and two stand in calendars of their own, all in one
    // text. The third being "c" shows that the order of the text is kept.
    const std::string text = "BEGIN:VTODO\r\nUID:a\r\nEND:VTODO\r\n"
                             "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:b\r\nEND:VTODO\r\nEND:VCALENDAR\r\n"
                             "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:c\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
    const TCalendarReading reading = ReadCalendar(text);
    ASSERT_EQ(reading.Todos.size(), 3u);
    EXPECT_EQ(UidOf(reading.Todos[2]), "c");
}

TEST(ReadCalendar, GivesAVTodoWithoutUidOneMadeFromItsLinesTheSameAtEachReading)
{
    const TCalendarReading reading = ReadCalendar(ReadBytes(IcalTestData("command-line-tool.ics")));
    ASSERT_EQ(reading.Todos.size(), 4u);
    const std::string uid = UidOf(reading.Todos[3]);
    // 36 is the length of a UUID in its usual text form: 32 hex digits and 4 hyphens.
    EXPECT_EQ(uid.size(), 36u);
    EXPECT_EQ(reading.Todos[3].Lines[1], "UID:" + uid);
    EXPECT_EQ(UidOf(ReadCalendar(ReadBytes(IcalTestData("command-line-tool.ics"))).Todos[3]), uid);

    // Equal VTODOs are still two, and a changed one is another.
    const std::string twice = "BEGIN:VTODO\r\nSUMMARY:a\r\nEND:VTODO\r\nBEGIN:VTODO\r\nSUMMARY:a\r\nEND:VTODO\r\n"
                              "BEGIN:VTODO\r\nSUMMARY:b\r\nEND:VTODO\r\n";
    const TCalendarReading equal = ReadCalendar(twice);
    ASSERT_EQ(equal.Todos.size(), 3u);
    // The set drops duplicates, so a size of 3 means that all three differ, the two equal VTODOs
    // included.
    EXPECT_EQ(std::set<std::string>({UidOf(equal.Todos[0]), UidOf(equal.Todos[1]), UidOf(equal.Todos[2])}).size(), 3u);
    // The second of the equal pair gets the same UID again at the next reading, so what sets it
    // apart from the first is repeatable, not random.
    EXPECT_EQ(UidOf(ReadCalendar(twice).Todos[1]), UidOf(equal.Todos[1]));
}

// Meaning becomes the test's name through RowName, which turns whatever is not a letter or digit
// into "_". Two rows that differ only in such characters would get the same name, which GoogleTest
// does not accept.
struct TNoTodoCase {
    const char* Meaning;
    std::string Text;
};

class ReadCalendarWithoutTodo : public testing::TestWithParam<TNoTodoCase> {};

TEST_P(ReadCalendarWithoutTodo, IsTheNoTodoError)
{
    const TCalendarReading reading = ReadCalendar(GetParam().Text);
    EXPECT_EQ(reading.Error, TCalendarError::NoTodo);
    EXPECT_TRUE(reading.Todos.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadCalendarWithoutTodo,
    testing::Values(TNoTodoCase{"empty", ""},
                    TNoTodoCase{"events only", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:e\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"},
                    TNoTodoCase{"a VTODO cut off before its END", "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:x\r\nSUMMARY:y"},
                    TNoTodoCase{"nested deeper than anyone writes",
                                [] {
                                    // 40 alarms nested in one VTODO, with every BEGIN matched by
                                    // its END: only the depth is left as a reason to refuse the
                                    // text.
                                    std::string text = "BEGIN:VTODO\r\n";
                                    for (int i = 0; i < 40; ++i) text += "BEGIN:VALARM\r\n";
                                    for (int i = 0; i < 40; ++i) text += "END:VALARM\r\n";
                                    return text + "END:VTODO\r\n";
                                }()},
                    TNoTodoCase{"not iCalendar", "<html><body>Not found</body></html>"}),
    [](const testing::TestParamInfo<TNoTodoCase>& AInfo) { return RowName(AInfo.param.Meaning); });

// Damaged texts: cut anywhere, bytes flipped, END lines missing or stray.
// Each gives a defined result, and what it gives maps and writes.
TEST(ReadCalendar, DamagedTextsNeverCrash)
{
    const std::string good = ReadBytes(IcalTestData("desktop-calendar.ics")) + ReadBytes(IcalTestData("phone-reminders.ics"));
    // The seed is fixed and the generator's sequence is set by the C++ standard, so each run
    // builds the same texts and a failure can be repeated.
    std::mt19937 random(20240501);
    // The text with NUL bytes is given its length, 13 + 3 + 2 + 9 = 27; without it the string
    // would end at the first NUL, after 13 characters.
    std::vector<std::string> texts = {"END:VTODO\r\nEND:VCALENDAR\r\nBEGIN:VTODO\r\nEND:VALARM\r\nEND:VTODO\r\n",
                                      "BEGIN:VTODO\r\nDTSTART;TZID=:x\r\nDUE;VALUE=DATE:2024\r\n;:\r\n:\r\nEND:VTODO\r\n",
                                      std::string(100000, 'A'), std::string("BEGIN:VTODO\r\n\0\0\0\r\nEND:VTODO", 27),
                                      "BEGIN:VTODO\r\nBEGIN:X;TZID=Europe/Berlin:Y\r\nEND:X\r\nEND:VTODO\r\n"};
    for (int i = 0; i < 200; ++i) {
        // Keeps between 0 and size - 1 bytes, so the text may be empty and is never the complete
        // one.
        std::string text = good.substr(0, random() % good.size());
        // Overwrites up to 19 bytes at random places. The check for an empty text must stay, as
        // the modulo would otherwise divide by zero.
        for (int flips = random() % 20; flips-- > 0 && !text.empty();) text[random() % text.size()] = static_cast<char>(random());
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        const TCalendarReading reading = ReadCalendar(text);
        for (const TVTodo& todo : reading.Todos) {
            EXPECT_FALSE(UidOf(todo).empty());
            TTaskFields task = ReadTodo(todo).Fields;
            task.Title += u"!";
            task.DateTimeStart += 1;
            (void)WriteTodo(task, &todo);
        }
        (void)WriteCalendar(reading.Todos);
    }
}

TEST(WriteCalendar, WritesOneCalendarWithEachZoneOnce)
{
    const TCalendarReading reading = ReadCalendar(ReadBytes(IcalTestData("desktop-calendar.ics")));
    const std::string text = WriteCalendar(reading.Todos);
    const std::vector<std::string> lines = ReferenceUnfold(text);
    // Stops the test here if there are fewer lines, because the range of three taken next would
    // run past the end.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(TContentLines(lines.begin(), lines.begin() + 3),
              (TContentLines{"BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//ZM//ZM_Tasks//RU"}));
    EXPECT_EQ(lines.back(), "END:VCALENDAR");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "BEGIN:VTIMEZONE"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "BEGIN:VTODO"), 2);
    // The first LF must come directly after a CR; only the first line end is looked at.
    EXPECT_EQ(text.find("\n"), text.find("\r\n") + 1) << "CR LF line ends";
    EXPECT_EQ(ReadCalendar(text).Todos, reading.Todos);
}

TEST(WriteCalendar, NoTodosIsAnEmptyCalendar)
{
    // The exact text is compared, so the order of the header lines and the final CR LF count too.
    EXPECT_EQ(WriteCalendar({}), "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//ZM//ZM_Tasks//RU\r\nEND:VCALENDAR\r\n");
}

} // namespace

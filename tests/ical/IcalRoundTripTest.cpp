// VTODO files as other programs write them (tests/ical/data): imported,
// edited in one field, exported. Every other property goes out byte for byte
// (compared after unfolding), the edit reads back, Python's icalendar reads
// every exported file, and nothing changes through a Windows-1251 or UTF-8
// task file.
#include "ical/CalendarText.h"
#include "ical/TodoMapping.h"

#include "Command.h"
#include "Files.h"
#include "IcalTestSupport.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

const std::vector<std::string> kFiles = {"desktop-calendar.ics", "phone-reminders.ics", "phone-tasks-utc.ics",
                                         "command-line-tool.ics", "windows-mail.ics", "web-tasks.ics"};

// Properties gets the original lines, because the answer can depend on them. It is a permission,
// not a demand: the named properties are taken out of both sides before comparing, so they may
// change or stay, while a change anywhere else fails.
struct TEdit {
    const char* Meaning;
    std::function<void(TTaskFields&)> Apply;
    std::function<std::set<std::string>(const TContentLines&)> Properties; // the lines it may change
};

// Counts the lines with and without DURATION. Without looks only at the VTODO's own level, so the
// DURATION of an alarm does not count.
bool HasDuration(const TContentLines& ALines)
{
    return !Without(ALines, {"DURATION"}).empty() && Without(ALines, {"DURATION"}).size() != ALines.size();
}

const TDateTime kSomeDay = EncodeDateTime({2024, 5, 1, 10, 0, 0, 0});

// The new title has a comma and the new comment a semicolon, both of which iCalendar text must
// escape. A date of 0 means none: the start edit then falls back to the end, and the end edit to
// the start, before trying kSomeDay, so the edited start lies before a lone end and the edited end
// after a lone start.
const std::vector<TEdit> kEdits = {
    {"nothing", [](TTaskFields&) {}, [](const TContentLines&) { return std::set<std::string>{}; }},
    {"title", [](TTaskFields& A) { A.Title = u"Новое название, второе"; },
     [](const TContentLines&) { return std::set<std::string>{"SUMMARY"}; }},
    {"comment", [](TTaskFields& A) { A.Description = u"Новый комментарий; короткий"; },
     [](const TContentLines&) { return std::set<std::string>{"DESCRIPTION"}; }},
    {"name", [](TTaskFields& A) { A.Name = u"Работа"; },
     [](const TContentLines&) { return std::set<std::string>{"X-ZM-NAME"}; }},
    {"start a day earlier",
     [](TTaskFields& A) { A.DateTimeStart = (A.DateTimeStart ? A.DateTimeStart : A.DateTimeEnd ? A.DateTimeEnd : kSomeDay) - 1; },
     [](const TContentLines& L) {
         // With a DURATION the end is start plus duration. Moving the start from 1 May to 30 April
         // while the end stays on 2 May needs a duration of two days instead of one, or a DUE in
         // its place, so these lines may change too.
         return HasDuration(L) ? std::set<std::string>{"DTSTART", "DURATION", "DUE"} : std::set<std::string>{"DTSTART"};
     }},
    {"end a day later",
     [](TTaskFields& A) { A.DateTimeEnd = (A.DateTimeEnd ? A.DateTimeEnd : A.DateTimeStart ? A.DateTimeStart : kSomeDay) + 1; },
     [](const TContentLines&) { return std::set<std::string>{"DUE", "DURATION"}; }},
};

// Compares dates as the text a user would see, so differences smaller than that text shows do not
// count.
std::string DateText(TDateTime AValue)
{
    return WideToUtf8(DateTimeToStr(AValue, HomeFormatSettings()));
}

class IcalRoundTrip : public testing::TestWithParam<std::string> {
protected:
    // As fixture members these two are set before each test body and put back when the fixture is
    // destroyed, also after a failed ASSERT.
    TPinnedZone FZone{"Europe/Moscow"};
    TCodePageScope FCodePage{"WINDOWS-1251"};
};

TEST_P(IcalRoundTrip, AnEditInOneFieldLeavesEveryOtherPropertyAsItCame)
{
    const std::string original = ReadBytes(IcalTestData(GetParam()));
    const TCalendarReading imported = ReadCalendar(original);
    ASSERT_EQ(imported.Error, TCalendarError::None);
    const std::vector<TContentLines> blocks = TodoBlocks(original);
    // The loop uses one index for both lists, so the test must stop here if their sizes differ.
    ASSERT_EQ(imported.Todos.size(), blocks.size());
    for (std::size_t t = 0; t < blocks.size(); ++t) {
        const TVTodo& todo = imported.Todos[t];
        const TContentLines came = blocks[t];
        // UID is left out because the import adds one to a VTODO that came without it.
        EXPECT_EQ(Without(todo.Lines, {"UID"}), Without(came, {"UID"})) << "read as the reference unfolds it";
        const TTodoReading reading = ReadTodo(todo);
        for (const TEdit& edit : kEdits) {
            if (!reading.Listed && std::string(edit.Meaning) != "nothing") continue;
            SCOPED_TRACE(GetParam() + ", VTODO " + std::to_string(t) + ", edit: " + edit.Meaning);
            TTaskFields task = reading.Fields;
            edit.Apply(task);
            const std::string exported = WriteCalendar({WriteTodo(task, &todo)});
            const std::vector<TContentLines> out = TodoBlocks(exported);
            ASSERT_EQ(out.size(), 1u);
            const std::set<std::string> changed = edit.Properties(came);
            // Compared with the imported lines, not the raw ones, so a UID made at import must
            // also go out unchanged.
            EXPECT_EQ(Without(out[0], changed), Without(todo.Lines, changed));
            const TTaskFields back = ReadTodo(ReadCalendar(exported).Todos.at(0)).Fields;
            EXPECT_EQ(back.Name, task.Name);
            // The expected text goes through the pinned Windows-1251 page as well, since a
            // character the page lacks cannot read back as itself.
            EXPECT_EQ(back.Title, AnsiToWide(WideToAnsi(task.Title)));
            EXPECT_EQ(back.Description, AnsiToWide(WideToAnsi(task.Description)));
            EXPECT_EQ(DateText(back.DateTimeStart), DateText(task.DateTimeStart));
            EXPECT_EQ(DateText(back.DateTimeEnd), DateText(task.DateTimeEnd));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, IcalRoundTrip, testing::ValuesIn(kFiles),
                         [](const testing::TestParamInfo<std::string>& AInfo) { return RowName(AInfo.param); });

// The values as a task file in the code page in force gives them back.
TTaskFields ThroughTaskFile(const TTaskFields& AFields)
{
    // From UTF-16 to the bytes of the current code page and back; in Windows-1251 a glass of milk
    // turns into "?".
    const auto text = [](const std::u16string& A) { return AnsiToWide(WideToAnsi(A)); };
    const auto date = [](TDateTime A) { return StrToDateTime(DateTimeToStr(A, HomeFormatSettings()), HomeFormatSettings()); };
    // The values are matched to the fields by position. The first three have the same type, so the
    // compiler would not notice a swap.
    return {text(AFields.Name), text(AFields.Title), text(AFields.Description), date(AFields.DateTimeStart),
            date(AFields.DateTimeEnd)};
}

struct TCodePageCase {
    std::string CodePage;
    std::u16string MilkTitle; // the emoji task's title in the list
};

// Only the zone is pinned here; the code page comes from the parameter, so each test body sets it.
class IcalThroughTaskFile : public testing::TestWithParam<TCodePageCase> {
protected:
    TPinnedZone FZone{"Europe/Moscow"};
};

TEST_P(IcalThroughTaskFile, ExportsWhatCameWhileNothingWasEdited)
{
    const TCodePageScope codePage(GetParam().CodePage);
    for (const std::string& file : kFiles) {
        const TCalendarReading imported = ReadCalendar(ReadBytes(IcalTestData(file)));
        std::vector<TVTodo> exported;
        for (const TVTodo& todo : imported.Todos) {
            const TTaskFields listed = ThroughTaskFile(ReadTodo(todo).Fields);
            if (UidOf(todo) == "3F1E0C54-8D2A-4C7B-9E11-5A6B7C8D9E0F") {
                EXPECT_EQ(listed.Title, GetParam().MilkTitle);
            }
            exported.push_back(WriteTodo(listed, &todo));
            // Holds even where the list shows "Купить молоко ?": WriteTodo has to see that the
            // text is just what the original gives in this code page and keep the original line.
            // Writing the listed title would lose the emoji for good.
            EXPECT_EQ(exported.back(), todo) << file << ": " << UidOf(todo);
        }
        EXPECT_EQ(ReadCalendar(WriteCalendar(exported)).Todos, imported.Todos) << file;
    }
}

TEST_P(IcalThroughTaskFile, AnotherFieldEditedKeepsTheOriginalTitle)
{
    const TCodePageScope codePage(GetParam().CodePage);
    const TVTodo todo = ReadCalendar(ReadBytes(IcalTestData("phone-reminders.ics"))).Todos.at(0);
    TTaskFields listed = ThroughTaskFile(ReadTodo(todo).Fields);
    listed.DateTimeEnd += 1;
    // The edited fields pass through the task file a second time, as after saving and loading the
    // list again.
    const TVTodo written = WriteTodo(ThroughTaskFile(listed), &todo);
    // The due date was edited, the title was not, so the emoji must survive although the listed
    // title may hold "?" in its place. The moved due date is written as a date without a time.
    EXPECT_NE(std::find(written.Lines.begin(), written.Lines.end(), "SUMMARY:Купить молоко 🥛"), written.Lines.end());
    EXPECT_NE(std::find(written.Lines.begin(), written.Lines.end(), "DUE;VALUE=DATE:20240316"), written.Lines.end());
}

INSTANTIATE_TEST_SUITE_P(CodePages, IcalThroughTaskFile,
                         testing::Values(TCodePageCase{"WINDOWS-1251", u"Купить молоко ?"},
                                         TCodePageCase{"UTF-8", u"Купить молоко 🥛"}),
                         [](const testing::TestParamInfo<TCodePageCase>& AInfo) { return RowName(AInfo.param.CodePage); });

// Python's icalendar, Debian's own (/usr/bin/python3), reads every file the
// edits above export, with the values they carry.
TEST(IcalExport, PythonIcalendarReadsEveryExportedFile)
{
    // A missing Python module skips the test instead of failing it.
    if (!HasPythonIcalendar()) GTEST_SKIP() << "Debian's python3-icalendar is not installed";
    const TPinnedZone zone("Europe/Moscow");
    const TempDir folder;
    int count = 0;
    std::size_t todoCount = 0;
    for (const std::string& file : kFiles) {
        const TCalendarReading imported = ReadCalendar(ReadBytes(IcalTestData(file)));
        todoCount += imported.Todos.size() * kEdits.size();
        for (const TEdit& edit : kEdits) {
            std::vector<TVTodo> todos;
            for (const TVTodo& todo : imported.Todos) {
                TTaskFields task = ReadTodo(todo).Fields;
                edit.Apply(task);
                todos.push_back(WriteTodo(task, &todo));
            }
            // The running number names the files, so none overwrites another: 6 inputs times 6
            // edits give 0.ics to 35.ics.
            WriteBytes(folder / (std::to_string(count++) + ".ics"), WriteCalendar(todos));
        }
    }
    // A null original means a new task, written from its fields alone. The comma and the backslash
    // need escaping here too.
    WriteBytes(folder / "new.ics", WriteCalendar({WriteTodo({u"n", u"Новая, задача", u"a\\b", kSomeDay, kSomeDay + 1}, nullptr)}));
    const TCommandResult result = PythonIcalendarReads(folder.path());
    ASSERT_TRUE(result.Succeeded()) << result.Output;
    EXPECT_EQ(result.Output, "read " + std::to_string(count + 1) + " files " + std::to_string(todoCount + 1) + " todos\n");
}

} // namespace

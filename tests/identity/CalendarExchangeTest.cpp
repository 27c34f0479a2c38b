// Import and export of iCalendar texts through the task list's door: files
// as other programs write them imported, edited here, exported (every other
// property as it came; Python's icalendar reads the result), a second import
// changing nothing, known UIDs updated, completed VTODOs kept aside, and one
// undo for a whole import.
#include "identity/CalendarExchange.h"

#include "ical/TodoMapping.h"

#include "Files.h"
#include "IcalTestSupport.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Takes iCalendar texts through import, edit, export and import again, and compares what comes out
// with what went in. ImportCalendar fills a task model and the identities registry bound to it,
// the model is then edited or undone, and ExportCalendar turns the pair back into text. The two
// are passed together because the model has the listed tasks while the registry has the UIDs and
// the VTODOs kept off the list. Unchanged model revisions show that a repeated or useless import
// left no trace.
const std::vector<std::string> kFiles = {"desktop-calendar.ics", "phone-reminders.ics", "phone-tasks-utc.ics",
                                         "command-line-tool.ics", "windows-mail.ics", "web-tasks.ics"};

struct TEdit {
    // Becomes part of the exported file's name, so two edits with the same words would overwrite
    // each other's file.
    const char* Meaning;
    std::function<void(TTaskFields&)> Apply;
    std::set<std::string> Properties; // the lines it may change
};

// The last edit names both DUE and DURATION, because a VTODO may give its end by either one. A
// task without an end gets one a day after its start.
const std::vector<TEdit> kEdits = {
    {"nothing", [](TTaskFields&) {}, {}},
    {"title", [](TTaskFields& A) { A.Title = u"Новое название; с запятой, вот"; }, {"SUMMARY"}},
    {"end a day later", [](TTaskFields& A) { A.DateTimeEnd = (A.DateTimeEnd ? A.DateTimeEnd : A.DateTimeStart) + 1; },
     {"DUE", "DURATION"}},
};

class CalendarExchange : public testing::Test {
protected:
    TImportReport Import(const std::string& AText) { return ImportCalendar(AText, FModel, FIds); }

    std::vector<std::u16string> Titles() const
    {
        std::vector<std::u16string> titles;
        for (int row = 0; row < FModel.Count(); ++row) titles.push_back(FModel.At(row)->Title());
        return titles;
    }

    // Members are built in this order and destroyed in reverse: zone and code page are set up
    // before the model exists, and the registry goes before the model it refers to.
    TPinnedZone FZone{"Europe/Moscow"};
    TCodePageScope FCodePage{"WINDOWS-1251"};
    TTaskListModel FModel;
    TTaskIdentities FIds{FModel};
};

TEST_F(CalendarExchange, ImportedEditedAndExportedEveryOtherPropertyGoesOutAsItCame)
{
    // Collects one file per sample and edit, 6 x 3 = 18, so that Python is started once for all of
    // them after the loops.
    const TempDir exported;
    for (const std::string& file : kFiles) {
        const std::string original = ReadBytes(IcalTestData(file));
        const TCalendarReading came = ReadCalendar(original);
        for (const TEdit& edit : kEdits) {
            SCOPED_TRACE(file + ", edit: " + edit.Meaning);
            // A fresh pair for each edit. With the fixture's pair the second round would find the
            // UIDs known, and Added would no longer count the listed tasks.
            TTaskListModel model;
            TTaskIdentities ids(model);
            const TImportReport report = ImportCalendar(original, model, ids);
            ASSERT_TRUE(report.Ok());
            EXPECT_EQ(report.Added + report.Completed, came.Todos.size());
            for (int row = 0; row < model.Count(); ++row) {
                TTaskFields fields = model.At(row).Fields();
                edit.Apply(fields);
                // Edit must also accept the edit that changes nothing.
                ASSERT_TRUE(model.Edit(row, fields, TChangeSource::User));
            }
            const TExportResult result = ExportCalendar(model, ids);
            EXPECT_EQ(result.Written, report.Added);
            WriteBytes(exported / (RowName(file + edit.Meaning) + ".ics"), result.Text);

            // Each listed VTODO, in order, as it came but for the edited properties.
            const std::vector<std::vector<std::string>> out = TodoBlocks(result.Text);
            // Stops the test on a mismatch, since the loop below indexes out by the count of
            // listed tasks.
            ASSERT_EQ(out.size(), report.Added);
            std::size_t listed = 0;
            for (const TVTodo& todo : came.Todos) {
                // Completed VTODOs are not exported, so the index moves on for listed ones only:
                // if the second of three is left out, the third is compared with out[1].
                if (!ReadTodo(todo).Listed) continue;
                // The edited properties are dropped from both sides, so an edit may change, add or
                // remove such a line, while a difference in any other line fails.
                EXPECT_EQ(Without(out[listed], edit.Properties), Without(todo.Lines, edit.Properties));
                ++listed;
            }
        }
    }
    // Skipped only here, after the line by line comparisons, which need no Python.
    if (!HasPythonIcalendar()) GTEST_SKIP() << "Debian's python3-icalendar is not installed";
    const TCommandResult python = PythonIcalendarReads(exported.path());
    EXPECT_TRUE(python.Succeeded()) << python.Output;
}

TEST_F(CalendarExchange, ASecondImportOfTheSameTextChangesNothing)
{
    // All samples go into the same model, so the second pass meets the UIDs of every file and not
    // just its own.
    for (const std::string& file : kFiles) {
        const TImportReport first = Import(ReadBytes(IcalTestData(file)));
        ASSERT_TRUE(first.Ok()) << file;
    }
    const std::uint64_t revision = FModel.Revision();
    const std::vector<std::u16string> titles = Titles();
    for (const std::string& file : kFiles) {
        const TImportReport again = Import(ReadBytes(IcalTestData(file)));
        EXPECT_EQ(again.Added, 0u) << file;
        EXPECT_EQ(again.Updated, 0u) << file;
    }
    EXPECT_EQ(FModel.Revision(), revision);
    EXPECT_EQ(Titles(), titles);

    // An export of them, imported, is the same tasks too.
    const TImportReport back = Import(ExportCalendar(FModel, FIds).Text);
    // The export carries the listed tasks only, hence as many unchanged ones as there are titles.
    EXPECT_EQ(back.Added + back.Updated, 0u);
    EXPECT_EQ(back.Unchanged, titles.size());
    EXPECT_EQ(FModel.Revision(), revision);
}

TEST_F(CalendarExchange, AKnownUidUpdatesItsTaskACompletedOneLeavesTheListAndOneUndoTakesItAllBack)
{
    // A task of the user's own in row 0. It must stay there through both imports and outlast their
    // undoing.
    FModel.Add({u"", u"своя", u"", 0, 0}, TChangeSource::User);
    // An empty AStatus leaves the STATUS line out, which makes an open task.
    const auto todo = [](const std::string& AUid, const std::string& ASummary, const std::string& AStatus = {}) {
        std::string text = "BEGIN:VTODO\r\nUID:" + AUid + "\r\nSUMMARY:" + ASummary + "\r\n";
        if (!AStatus.empty()) text += "STATUS:" + AStatus + "\r\n";
        return text + "CATEGORIES:x\r\nEND:VTODO\r\n";
    };
    const std::string first = "BEGIN:VCALENDAR\r\n" + todo("a", "первая") + todo("b", "вторая") +
                              todo("c", "третья") + todo("done", "старая", "COMPLETED") + "END:VCALENDAR\r\n";
    const TImportReport added = Import(first);
    EXPECT_EQ(added.Added, 3u);
    EXPECT_EQ(added.Completed, 1u);
    EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"своя", u"первая", u"вторая", u"третья"}));
    ASSERT_EQ(FIds.Unlisted().size(), 1u);
    EXPECT_EQ(FIds.Unlisted()[0].Uid, "done");
    // Kept to show below that an update changes the task in place, under the same key.
    const TTaskKey b = FIds.KeyOf("b");
    ASSERT_NE(b, 0u);

    // b renamed, c cancelled, the completed one still completed, a as it was.
    const std::string second = todo("b", "вторая, новая") + todo("c", "третья", "CANCELLED") +
                               todo("done", "старая", "COMPLETED") + todo("a", "первая");
    // This text has no VCALENDAR around its VTODOs and gives them in another order; it is still
    // taken, and the rows keep their places.
    const TImportReport updated = Import(second);
    EXPECT_EQ(updated.Added, 0u);
    // The two are b, which got a new title, and c, which left the list.
    EXPECT_EQ(updated.Updated, 2u);
    EXPECT_EQ(updated.Unchanged, 1u);
    EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"своя", u"первая", u"вторая, новая"}));
    EXPECT_EQ(FIds.KeyOf("b"), b);
    EXPECT_EQ(FIds.KeyOf("c"), 0u);
    // The entry for done is still there once, and c has joined it.
    EXPECT_EQ(FIds.Unlisted().size(), 2u);

    // The first undo takes back the second import as one step, b's title together with c's
    // removal. The second takes back the three rows of the first import.
    ASSERT_TRUE(FModel.Undo(TChangeSource::User));
    EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"своя", u"первая", u"вторая", u"третья"}));
    ASSERT_TRUE(FModel.Undo(TChangeSource::User));
    EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"своя"}));
    ASSERT_TRUE(FModel.Redo(TChangeSource::User));
    EXPECT_EQ(FIds.KeyOf("a"), FModel.KeyAt(1)); // the same identities come back

    // A server-known task deleted here and then taken in again is listed, not a deletion to sync.
    FIds.SetProperty(FIds.KeyOf("a"), TTaskIdentities::ServerTag, "\"1\"");
    // With the server tag set, the deletion leaves a tombstone. Importing the same UID adds the
    // row again and takes the tombstone away.
    ASSERT_TRUE(FModel.Delete(FModel.IndexOf(FIds.KeyOf("a")), TChangeSource::User));
    ASSERT_EQ(FIds.Tombstones().size(), 1u);
    EXPECT_EQ(Import(todo("a", "первая")).Added, 1u);
    EXPECT_TRUE(FIds.Tombstones().empty());
}

TEST_F(CalendarExchange, ATextWithoutVTodoChangesNothing)
{
    FModel.Add({u"", u"своя", u"", 0, 0}, TChangeSource::User);
    const std::uint64_t revision = FModel.Revision();
    // An empty text, bytes that are not valid UTF-8, and a well-formed calendar that holds an
    // event only: all three end in the same error.
    for (const std::string text : {std::string(), std::string("\xff\xfe garbage"),
                                   std::string("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:e\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")}) {
        const TImportReport report = Import(text);
        EXPECT_EQ(report.Error, TCalendarError::NoTodo);
        EXPECT_EQ(report.Added + report.Updated, 0u);
    }
    EXPECT_EQ(FModel.Revision(), revision);
    EXPECT_TRUE(FIds.Unlisted().empty());
}

} // namespace

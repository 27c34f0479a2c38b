/*
 * Runs TTaskFile against real files in temporary folders and compares what it loads, saves and
 * reports with exact bytes, titles and error numbers. Text goes from a file through Load into a
 * task list, with unreadable records held aside in the TTaskFile, and Save writes both back out.
 * The TTaskFile also remembers the disk version it last saw, so the order of load, outside change
 * and save decides whether a conflict copy is made. The path is relative, which makes the current
 * directory shared state: it must point into a temporary folder before a file is touched. Cases
 * that depend on file modes or could block run in a child process and report through its exit
 * code.
 */
#include "app/TaskFile.h"

#include "frames/aiTask.h"
#include "platform/AnsiText.h"
#include "platform/DateTime.h"
#include "platform/RegionalSettings.h"

#include "ChildEnvironment.h"
#include "FileSizeLimit.h"
#include "PinnedMoment.h"
#include "TaskMaker.h"
#include "Files.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Resolved against the current directory at each use, so a case that enters its own TempDir gets a
// separate task file under the same name.
const std::string kPath = "DataBase/tasks.txt";

// Titles come in list order, so a comparison checks the order of the records as well as which ones
// loaded.
std::vector<std::u16string> TitlesOf(TAITaskList& AList)
{
    std::vector<std::u16string> titles;
    for (int i = 0; i < AList.Count(); ++i) titles.push_back(AList.GetTask(i)->Title());
    return titles;
}

// Directory iteration has no fixed order, hence the sort. Comparing the whole listing also catches
// a temporary file or an unexpected copy left behind, which a check of single names would miss.
std::vector<std::string> FolderNames(const fs::path& AFolder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(AFolder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs ABody where file modes hold: as root, in a child process that has
// become nobody; answers ABody's exit code.
int RunWithoutRoot(const fs::path& AShared, const std::function<int()>& ABody)
{
    // An ordinary user is already bound by file modes, so the body runs in this process and no
    // fork is needed.
    if (!RunningAsRoot()) return ABody();
    // The temporary folder belongs to root here; without this the child, once it is nobody, could
    // not create the task folder in it.
    fs::permissions(AShared, fs::perms::all);
    const std::pair<uid_t, gid_t> nobody = NobodyIds();
    const pid_t child = ::fork();
    if (child == 0) {
        // The child must leave through _exit. Returning would unwind into the test runner, destroy
        // the fixture's TempDir under the parent and carry on with the remaining tests. A failed
        // gtest check in the child would not reach the parent either, so bodies answer with
        // numbers.
        if (!BecomeUser(nobody)) ::_exit(90);
        ::_exit(ABody());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The bodies answer 0, 1 or 2, so 90 (could not change user) and 91 (did not exit normally)
    // can be told apart from their results.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 91;
}

// Gives each test an empty list, an unused TTaskFile and a folder of its own. Lists that a test
// creates besides FList are disposed by that test.
class TaskFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The code page decides the bytes of the texts and the format settings decide how dates
        // are spelt. Both are set here because the expected files are literal bytes and must not
        // depend on the machine's locale.
        SetAnsiCodePage("WINDOWS-1251");
        PinFormatSettings(HomeFormatSettings());
    }
    void TearDown() override
    {
        FList->Dispose();
        UnpinFormatSettings();
    }

    ComPtr<TAITask> AddTask(std::u16string AName, std::u16string ATitle, std::u16string ADescription,
                            TDateTime AStart, TDateTime AEnd)
    {
        ComPtr<TAITask> task = MakeTask(std::move(AName), std::move(ATitle), std::move(ADescription), AStart, AEnd);
        FList->Add(task);
        return task;
    }

    std::vector<std::u16string> Titles() const { return TitlesOf(*FList); }

    // The load's report is what the test looks at, if anything.
    void LoadText(std::string_view AText)
    {
        WriteBytes(kPath, AText);
        FLoaded = FFile.Load(*FList);
    }

    // Must stay above FCurrent, which is built from its path. Members are destroyed in reverse
    // order, so FCurrent goes first and the folder after it.
    TempDir FDir;
    ScopedCurrentDir FCurrent{FDir.path()};
    ComPtr<TAITaskList> FList = TAITaskList::Create(nullptr, 0);
    TTaskFile FFile{kPath};
    TTaskLoadReport FLoaded;
};

// One moment with a time of day and one at midnight cover both spellings of a date line:
// 14.12.2026 07:21:11 and plain 15.12.2026.
const TDateTime kMorning = EncodeDateTime({2026, 12, 14, 7, 21, 11, 0});
const TDateTime kMidnight = EncodeDate(2026, 12, 15);

// The format in full: a count line, then six lines for each record, namely separator, name, title,
// description, start and end. The second record has an empty description, which still takes up its
// line; dropping it would shift both dates up by one.
const std::string kTwoTasks =
    "2\r\n"
    "\r\nname1\r\ntitle1\r\ncomment1\r\n14.12.2026 07:21:11\r\n15.12.2026\r\n"
    "\r\nname2\r\ntitle2\r\n\r\n15.12.2026\r\n14.12.2026 07:21:11\r\n";

TEST_F(TaskFileTest, TwoTasksRoundTripByteForByte)
{
    AddTask(u"name1", u"title1", u"comment1", kMorning, kMidnight);
    AddTask(u"name2", u"title2", u"", kMidnight, kMorning);
    ASSERT_TRUE(FFile.Save(*FList).Ok());
    const std::string written = ReadBytes(kPath);
    EXPECT_EQ(written, kTwoTasks); // thirteen lines; midnight has no time part

    ComPtr<TAITaskList> loaded = TAITaskList::Create(nullptr, 0);
    // A fresh object, so the result can come only from the bytes on disk and not from anything
    // FFile kept while saving.
    TTaskFile again(kPath);
    ASSERT_TRUE(again.Load(*loaded).Clean());
    ASSERT_EQ(loaded->Count(), 2);
    EXPECT_EQ(loaded->GetTask(0)->Title(), u"title1");
    EXPECT_EQ(loaded->GetTask(1)->Title(), u"title2");
    EXPECT_EQ(loaded->GetTask(0)->Name(), u"name1");
    EXPECT_EQ(loaded->GetTask(0)->Description(), u"comment1");
    EXPECT_EQ(loaded->GetTask(0)->DateTimeStart(), kMorning);
    EXPECT_EQ(loaded->GetTask(0)->DateTimeEnd(), kMidnight);
    EXPECT_TRUE(again.Unloaded().empty());

    // Saving what was just loaded must give the same bytes, so opening and saving without an edit
    // does not alter the file.
    ASSERT_TRUE(again.Save(*loaded).Ok());
    EXPECT_EQ(ReadBytes(kPath), written);
    loaded->Dispose();
}

TEST_F(TaskFileTest, EmptyListIsTheSingleLineZero)
{
    ASSERT_TRUE(FFile.Save(*FList).Ok());
    EXPECT_EQ(ReadBytes(kPath), "0\r\n");
}

TEST_F(TaskFileTest, MissingFileOrFolderLoadsNothingAndStillSaves)
{
    // A missing file counts as a clean, empty load and not as an error. The load must not create
    // the folder either; that is left to the save.
    EXPECT_TRUE(FFile.Load(*FList).Clean());
    EXPECT_EQ(FList->Count(), 0);
    EXPECT_FALSE(fs::exists("DataBase"));

    AddTask(u"n", u"t", u"d", kMorning, kMorning);
    ASSERT_TRUE(FFile.Save(*FList).Ok()); // the missing folder is made, the task kept
    EXPECT_EQ(ReadBytes(kPath), "1\r\n\r\nn\r\nt\r\nd\r\n14.12.2026 07:21:11\r\n14.12.2026 07:21:11\r\n");
}

TEST_F(TaskFileTest, ReadsLinesEndedByLfOrCrLf)
{
    struct TCase {
        const char* Meaning;
        std::string Text;
    };
    std::string lf = kTwoTasks;
    std::erase(lf, '\r');
    // Drops the final CR LF so that the last date ends with the file, then turns the line end
    // after name1 into a bare LF. The text now has all three kinds of line end.
    std::string mixedNoFinalEnd = kTwoTasks.substr(0, kTwoTasks.size() - 2);
    mixedNoFinalEnd.replace(mixedNoFinalEnd.find("\r\ntitle1"), 2, "\n");
    for (const TCase& row : {TCase{"CR LF", kTwoTasks}, TCase{"LF", lf}, TCase{"mixed, last line open", mixedNoFinalEnd}}) {
        SCOPED_TRACE(row.Meaning);
        ComPtr<TAITaskList> list = TAITaskList::Create(nullptr, 0);
        WriteBytes(kPath, row.Text);
        TTaskFile file(kPath);
        EXPECT_TRUE(file.Load(*list).Clean());
        ASSERT_EQ(list->Count(), 2);
        EXPECT_EQ(list->GetTask(0)->Title(), u"title1");
        EXPECT_EQ(list->GetTask(0)->Name(), u"name1");
        // This is the last line of the file, so it also shows that a line without an end is still
        // read.
        EXPECT_EQ(list->GetTask(1)->DateTimeEnd(), kMorning);
        list->Dispose();
    }
}

// Expects CR LF text: taking out the LFs leaves a lone CR at each line end.
std::string CrOnly(std::string AText)
{
    std::erase(AText, '\n');
    return AText;
}

std::string LfOnly(std::string AText)
{
    std::erase(AText, '\r');
    return AText;
}

// Damaged files lose no record: whatever the first line and the line ends,
// every record is listed or kept, the first save writes the file in order,
// and the file as it was is kept beside it when it had to be repaired.
TEST_F(TaskFileTest, DamagedFilesLoseNoRecordFromLoadToSaveToLoad)
{
    const std::string r1 = "\r\nn1\r\nt1\r\nd1\r\n14.12.2026\r\n14.12.2026 07:21:11\r\n";
    const std::string r2 = "\r\nn2\r\nt2\r\nd2\r\n15.12.2026\r\n15.12.2026\r\n";
    const std::string r3 = "\r\nn3\r\nt3\r\nd3\r\n16.12.2026\r\n16.12.2026\r\n";
    const std::string badDate = "\r\nnb\r\ntb\r\ndb\r\nnot a date\r\n16.12.2026\r\n";
    // Byte 98 has no letter in Windows-1251. The NUL is added as a one-character string because a
    // literal converted to std::string would stop at it and lose the rest of the record.
    const std::string oddBytes =
        "\r\nn\x98\r\nt" + std::string(1, '\0') + "x\r\nd\r\n14.12.2026\r\n14.12.2026\r\n";
    const std::vector<std::u16string> two = {u"t1", u"t2"};
    struct TCase {
        const char* Meaning;
        std::string Text;
        std::vector<std::u16string> Titles;
        // Records held aside because they could not become tasks. This is separate from Repaired:
        // a cut-off record gives 1 here with no repair, and a bad count gives a repair with 0
        // here.
        std::size_t Unloaded;
        bool Repaired;
        const char* CodePage = "WINDOWS-1251";
    };
    // A count that is too large is no damage, since reading ends with the file. One that is too
    // small is, because trusting it would drop records: count 1 before three records must still
    // list t1, t2 and t3. The byte-order mark is a literal of its own so that the 2 after it is
    // not taken into the hex escape. In the UTF-8 row the stray FF becomes U+FFFD, which cannot be
    // written back as FF, so the original has to be kept.
    const TCase cases[] = {
        {"first line abc", "abc\r\n" + r1 + r2, two, 0, true},
        {"empty first line", "\r\n" + r1 + r2, two, 0, true},
        {"count -1", "-1\r\n" + r1 + r2, two, 0, true},
        {"count beyond 32 bits", "99999999999\r\n" + r1 + r2, two, 0, true},
        {"count with a trailing blank", "2 \r\n" + r1 + r2, two, 0, true},
        {"count between tabs", "\t2\t\r\n" + r1 + r2, two, 0, true},
        {"byte-order mark", "\xEF\xBB\xBF" "2\r\n" + r1 + r2, two, 0, true},
        {"CR-only line ends", CrOnly("2\r\n" + r1 + r2), two, 0, true},
        {"LF-only line ends", LfOnly("2\r\n" + r1 + r2), two, 0, false},
        {"count smaller than the records", "1\r\n" + r1 + r2 + r3, {u"t1", u"t2", u"t3"}, 0, true},
        {"count 0 before a record", "0\r\n" + r1, {u"t1"}, 0, true},
        {"huge count", "2000000000\r\n" + r1 + r2, two, 0, false},
        {"record cut short", "3\r\n" + r1 + r2 + "\r\nn3\r\nt3\r\n", two, 1, false},
        {"bad date and a bad count", "x\r\n" + r1 + badDate + r2, two, 1, true},
        {"bytes without a letter, a NUL", "1\r\n" + oddBytes, {std::u16string(u"t\0x", 3)}, 0, false},
        {"bytes that are no UTF-8", "1\r\n\r\nn\r\nt\xFF\r\nd\r\n14.12.2026\r\n14.12.2026\r\n", {u"t\xFFFD"}, 0, true,
         "UTF-8"},
        {"nothing but abc", "abc", {}, 0, true},
        {"empty file", "", {}, 0, false},
        {"blank lines only", "\r\n\r\n\r\n", {}, 0, false},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Meaning);
        // A folder for each row, since a copy or backup left by one row would otherwise be there
        // for the next.
        TempDir dir;
        ScopedCurrentDir current(dir.path());
        SetAnsiCodePage(row.CodePage);
        WriteBytes(kPath, row.Text);
        ComPtr<TAITaskList> list = TAITaskList::Create(nullptr, 0);
        TTaskFile file(kPath);
        const TTaskLoadReport report = file.Load(*list);
        EXPECT_EQ(TitlesOf(*list), row.Titles);
        EXPECT_EQ(report.Unloaded, row.Unloaded);
        EXPECT_EQ(report.Repaired, row.Repaired);
        EXPECT_EQ(report.DamagedCopyPath.empty(), !row.Repaired);
        if (row.Repaired) {
            // Checked before the save: the load itself has already put the damaged bytes aside, so
            // they are kept even if no save follows.
            EXPECT_EQ(ReadBytes(report.DamagedCopyPath), row.Text);
        }
        ASSERT_TRUE(file.Save(*list).Ok());

        // The next run finds the file in order, with the same records.
        ComPtr<TAITaskList> next = TAITaskList::Create(nullptr, 0);
        TTaskFile nextFile(kPath);
        const TTaskLoadReport nextReport = nextFile.Load(*next);
        EXPECT_FALSE(nextReport.Repaired);
        EXPECT_EQ(nextReport.Unloaded, row.Unloaded);
        // Comparing the built texts covers every field of every task and the records held aside in
        // one step, where titles alone would miss a changed date or description.
        EXPECT_EQ(TTaskFile::BuildText(*next, nextFile.Unloaded()), TTaskFile::BuildText(*list, file.Unloaded()));
        list->Dispose();
        next->Dispose();
        SetAnsiCodePage("WINDOWS-1251");
    }
}

TEST_F(TaskFileTest, RecordWithBadDateIsSkippedAndWrittenBackVerbatim)
{
    // The bad record has a non-blank separator and a Windows-1251 title: the
    // bytes go back exactly as they came.
    const std::string bad = "sep\r\nname2\r\n\xC7\xE0\xE4\xE0\xF7\xE0\r\ncomment2\r\n31.02.2026\r\n15.12.2026\r\n";
    LoadText("3\r\n"
             "\r\nname1\r\ntitle1\r\n\r\n14.12.2026\r\n14.12.2026\r\n" +
             bad + "\r\nname3\r\ntitle3\r\n\r\n15.12.2026\r\n15.12.2026\n");
    EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"title1", u"title3"}));
    ASSERT_EQ(FFile.Unloaded().size(), 1u);
    // Index 4 is the start date: 0 separator, 1 name, 2 title, 3 description, 4 start, 5 end.
    EXPECT_EQ(FFile.Unloaded()[0][4], "31.02.2026");

    ASSERT_TRUE(FFile.Save(*FList).Ok());
    const std::string saved = ReadBytes(kPath);
    // Tasks are written first and held-aside records after them, so the bad record moves from
    // second to last place. The count covers both kinds: 2 + 1 = 3. The last date came in with a
    // bare LF and goes out with CR LF.
    EXPECT_EQ(saved, "3\r\n"
                     "\r\nname1\r\ntitle1\r\n\r\n14.12.2026\r\n14.12.2026\r\n"
                     "\r\nname3\r\ntitle3\r\n\r\n15.12.2026\r\n15.12.2026\r\n" +
                         bad);

    // The next run reads and writes the same file again.
    ComPtr<TAITaskList> next = TAITaskList::Create(nullptr, 0);
    TTaskFile nextFile(kPath);
    EXPECT_EQ(nextFile.Load(*next).Unloaded, 1u);
    EXPECT_EQ(next->Count(), 2);
    ASSERT_TRUE(nextFile.Save(*next).Ok());
    EXPECT_EQ(ReadBytes(kPath), saved);
    next->Dispose();
}

TEST_F(TaskFileTest, CountBeyondTheRecordsStopsAtTheEndOfTheFile)
{
    struct TCase {
        const char* Meaning;
        std::string Count;
        std::string Tail;
        std::size_t Unloaded;
    };
    // Two whole records. Each row promises more and changes what follows: a lone blank line is not
    // taken for the start of a record, while a blank line with a name and a title is one record,
    // cut short.
    const std::string two = "\r\na\r\nt1\r\n\r\n14.12.2026\r\n14.12.2026\r\n\r\nb\r\nt2\r\n\r\n14.12.2026\r\n14.12.2026\r\n";
    for (const TCase& row : {TCase{"three promised", "3", "", 0}, TCase{"two billion promised", "2000000000", "", 0},
                             TCase{"trailing blank line", "3", "\r\n", 0},
                             TCase{"cut-off third record", "3", "\r\nc\r\nt3\r\n", 1}}) {
        SCOPED_TRACE(row.Meaning);
        ComPtr<TAITaskList> list = TAITaskList::Create(nullptr, 0);
        TTaskFile file(kPath);
        WriteBytes(kPath, row.Count + "\r\n" + two + row.Tail);
        EXPECT_FALSE(file.Load(*list).Repaired);
        EXPECT_EQ(list->Count(), 2);
        EXPECT_EQ(file.Unloaded().size(), row.Unloaded);
        list->Dispose();
    }
}

TEST_F(TaskFileTest, CutOffRecordIsWrittenBackPaddedToSixLines)
{
    LoadText("1\r\n\r\nc\r\nt3\r\n");
    ASSERT_TRUE(FFile.Save(*FList).Ok());
    // Three of the six lines were there (separator, name, title), so three empty ones are added.
    // Without them, a record written after this one would have its first lines read as the missing
    // fields.
    EXPECT_EQ(ReadBytes(kPath), "1\r\n\r\nc\r\nt3\r\n\r\n\r\n\r\n");
}

TEST_F(TaskFileTest, TextsAreWindows1251OneBytePerLetter)
{
    // ё, Ё and € lie outside the block C0 to FF that holds the other Russian letters in
    // Windows-1251, so a conversion that merely shifts that block would fail here.
    AddTask(u"Имя", u"Задача", u"ёЁ €", kMidnight, kMidnight);
    ASSERT_TRUE(FFile.Save(*FList).Ok());
    EXPECT_EQ(ReadBytes(kPath),
              "1\r\n\r\n\xC8\xEC\xFF\r\n\xC7\xE0\xE4\xE0\xF7\xE0\r\n\xB8\xA8 \x88\r\n15.12.2026\r\n15.12.2026\r\n");

    ComPtr<TAITaskList> loaded = TAITaskList::Create(nullptr, 0);
    ASSERT_TRUE(TTaskFile(kPath).Load(*loaded).Clean());
    ASSERT_EQ(loaded->Count(), 1);
    EXPECT_EQ(loaded->GetTask(0)->Title(), u"Задача");
    EXPECT_EQ(loaded->GetTask(0)->Description(), u"ёЁ €");
    loaded->Dispose();
}

TEST_F(TaskFileTest, LineBreakInsideATextIsWrittenAsABlank)
{
    AddTask(u"a\r\nb", u"c\nd", u"e\rf", kMidnight, kMidnight);
    ASSERT_TRUE(FFile.Save(*FList).Ok());
    // Each CR and each LF becomes one blank, so the CR LF in the name gives two. Written as they
    // are, they would add lines to the record and shift the fields after them.
    EXPECT_EQ(ReadBytes(kPath), "1\r\n\r\na  b\r\nc d\r\ne f\r\n15.12.2026\r\n15.12.2026\r\n");
}

// A long list, with a record larger than the pieces its text is made in: the
// file is the same text as one made afresh, and reads back.
TEST_F(TaskFileTest, LongListIsWrittenInPiecesByteForByte)
{
    for (int i = 0; i < 3000; ++i) {
        const std::u16string number = Utf8ToWide(std::to_string(i));
        // The description of task 1500 takes 400000 bytes, one per letter; the other records are
        // about 75 bytes each. The steps of a seventh of a day give end times with varied times of
        // day.
        AddTask(u"Задача " + number, u"title " + number, i == 1500 ? std::u16string(400000, u'ж') : u"№" + number,
                kMorning + i, kMidnight + i / 7.0);
    }
    ASSERT_TRUE(FFile.Save(*FList).Ok());
    const std::string written = ReadBytes(kPath);
    EXPECT_EQ(written, TTaskFile::BuildText(*FList, {}));
    EXPECT_GT(written.size(), 600000u);

    ComPtr<TAITaskList> loaded = TAITaskList::Create(nullptr, 0);
    TTaskFile again(kPath);
    ASSERT_TRUE(again.Load(*loaded).Clean());
    ASSERT_EQ(loaded->Count(), 3000);
    EXPECT_EQ(loaded->GetTask(1500)->Description(), std::u16string(400000, u'ж'));
    EXPECT_EQ(loaded->GetTask(2999)->Name(), u"Задача 2999");
    // Compared as text because the file holds whole seconds, while i / 7.0 leaves a fraction of a
    // second that does not survive the trip.
    EXPECT_EQ(DateTimeToStr(loaded->GetTask(2999)->DateTimeEnd()), DateTimeToStr(FList->GetTask(2999)->DateTimeEnd()));
    loaded->Dispose();
}

TEST_F(TaskFileTest, DiskFullPartWayLeavesTheFileAsItWas)
{
    LoadText(kTwoTasks);
    // A record here takes 150 bytes: 2 + 6 + 7 + 102 + 21 + 12. Three thousand make 450000, well
    // past the limit of 300000, so the write fails in the middle of the text and not at its start.
    for (int i = 0; i < 3000; ++i) AddTask(u"name", u"title", std::u16string(100, u'я'), kMorning, kMidnight);
    {
        TFileSizeLimit limit(300000); // part of the text gets written first
        EXPECT_EQ(FFile.Save(*FList).Errno, EFBIG);
    }
    EXPECT_EQ(ReadBytes(kPath), kTwoTasks);
    // The half-written temporary file must be gone, and no backup is left by a save that failed.
    EXPECT_EQ(FolderNames("DataBase"), std::vector<std::string>{"tasks.txt"});
}

TEST_F(TaskFileTest, BackupHoldsThePreviousBytesOneGeneration)
{
    // Not a valid task file on purpose: the backup has to be a copy of the bytes, not a text built
    // again from what was understood.
    const std::string original = "2\r\nnot quite a task file\r\n\x01\x02\r\n";
    LoadText(original);
    AddTask(u"n", u"t", u"", kMidnight, kMidnight);
    ASSERT_TRUE(FFile.Save(*FList).Ok());
    EXPECT_EQ(ReadBytes(kPath + ".bak"), original);
    const std::string first = ReadBytes(kPath);

    AddTask(u"n2", u"t2", u"", kMidnight, kMidnight);
    ASSERT_TRUE(FFile.Save(*FList).Ok());
    // The second save replaces the backup with the result of the first, so the original bytes are
    // no longer in it.
    EXPECT_EQ(ReadBytes(kPath + ".bak"), first);
    EXPECT_NE(ReadBytes(kPath), first);
    EXPECT_EQ(FolderNames("DataBase"), (std::vector<std::string>{"tasks.txt", "tasks.txt.bak"}));
}

TEST_F(TaskFileTest, LinkedTaskFileIsWrittenThroughTheLink)
{
    WriteBytes("Synced/real.txt", "0\r\n");
    fs::create_directory("DataBase");
    // A link's relative target is resolved from the folder of the link, so ../Synced leads out of
    // DataBase.
    fs::create_symlink("../Synced/real.txt", kPath);
    AddTask(u"n", u"t", u"", kMidnight, kMidnight);
    ASSERT_TRUE(FFile.Save(*FList).Ok());
    EXPECT_TRUE(fs::is_symlink(kPath));
    EXPECT_EQ(ReadBytes("Synced/real.txt"), "1\r\n\r\nn\r\nt\r\n\r\n15.12.2026\r\n15.12.2026\r\n");
    EXPECT_EQ(ReadBytes(kPath + ".bak"), "0\r\n");
    // The backup is made beside the link under the link's name, and nothing extra stays in the
    // folder the link leads to.
    EXPECT_EQ(FolderNames("Synced"), std::vector<std::string>{"real.txt"});
}

// The damaged file as it was is kept, not the link that leads to it: the
// repaired file replaces what the link leads to.
TEST_F(TaskFileTest, DamagedFileBehindALinkIsKeptAsItWas)
{
    const std::string damaged = "abc\r\n\r\nn\r\nt\r\n\r\n15.12.2026\r\n15.12.2026\r\n";
    WriteBytes("Synced/real.txt", damaged);
    fs::create_directory("DataBase");
    fs::create_symlink("../Synced/real.txt", kPath);
    const TTaskLoadReport report = FFile.Load(*FList);
    ASSERT_TRUE(report.Repaired);
    ASSERT_TRUE(FFile.Save(*FList).Ok());
    // Moving or copying the link itself would leave a second link to real.txt, and the repaired
    // save would then change the kept copy too.
    EXPECT_FALSE(fs::is_symlink(report.DamagedCopyPath));
    EXPECT_EQ(ReadBytes(report.DamagedCopyPath), damaged);
    EXPECT_EQ(ReadBytes("Synced/real.txt"), "1\r\n\r\nn\r\nt\r\n\r\n15.12.2026\r\n15.12.2026\r\n");
}

TEST_F(TaskFileTest, NoBackupWhenThereWasNoFile)
{
    ASSERT_TRUE(FFile.Save(*FList).Ok());
    EXPECT_EQ(FolderNames("DataBase"), std::vector<std::string>{"tasks.txt"});
}

TEST_F(TaskFileTest, FileThatCannotBeReadIsNeverReplaced)
{
    const std::string original = "1\r\n\r\nn\r\nt\r\n\r\n14.12.2026\r\n14.12.2026\r\n";
    const int code = RunWithoutRoot(FDir.path(), [&] {
        // Mode 0200 allows writing but not reading. The system would let a save through, so it is
        // the failed load that has to hold it back: writing the list then would replace tasks that
        // were never seen.
        WriteBytes(kPath, original);
        ::chmod(kPath.c_str(), 0200);
        ComPtr<TAITaskList> list = TAITaskList::Create(nullptr, 0);
        TTaskFile file(kPath);
        const TTaskLoadReport loaded = file.Load(*list);
        if (list->Count() != 0 || loaded.Errno != EACCES) return 1;
        list->Add(TAITask::Create(nullptr, 0));
        const TTaskSaveResult result = file.Save(*list);
        list->Dispose();
        // The save must fail with the same error as the load and name the task file itself.
        return result.Errno == EACCES && result.ErrorPath == kPath ? 0 : 2;
    });
    EXPECT_EQ(code, 0);
    fs::permissions(kPath, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadBytes(kPath), original);
    EXPECT_EQ(FolderNames("DataBase"), std::vector<std::string>{"tasks.txt"});
}

TEST_F(TaskFileTest, FolderThatCannotBeWrittenLeavesTheFileAsItWas)
{
    const int code = RunWithoutRoot(FDir.path(), [&] {
        // With mode 0500 on the folder the file can still be read, but nothing can be created
        // beside it. The load is clean and it is the save that fails.
        WriteBytes(kPath, kTwoTasks);
        ::chmod("DataBase", 0500);
        ComPtr<TAITaskList> list = TAITaskList::Create(nullptr, 0);
        TTaskFile file(kPath);
        if (!file.Load(*list).Clean()) return 2;
        list->Add(TAITask::Create(nullptr, 0));
        const TTaskSaveResult result = file.Save(*list);
        list->Dispose();
        // The temporary file beside it is what could not be made.
        return result.Errno == EACCES && result.ErrorPath.starts_with(kPath + ".tmp") ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    // Write access has to come back before the temporary folder can be emptied.
    fs::permissions("DataBase", fs::perms::owner_all);
    EXPECT_EQ(ReadBytes(kPath), kTwoTasks);
    EXPECT_EQ(FolderNames("DataBase"), std::vector<std::string>{"tasks.txt"});
}

TEST_F(TaskFileTest, ReadOnlyFileIsNotReplaced)
{
    // Replacing a file by a rename needs write access to the folder only, so a mode of 0400 does
    // not stop it by itself; the save has to refuse.
    const int code = RunWithoutRoot(FDir.path(), [&] {
        WriteBytes(kPath, kTwoTasks);
        ::chmod(kPath.c_str(), 0400);
        ComPtr<TAITaskList> list = TAITaskList::Create(nullptr, 0);
        TTaskFile file(kPath);
        if (!file.Load(*list).Clean()) return 2;
        // Taken before the deletion. The list then differs from the file, so a save that went
        // through would show in the bytes.
        const std::size_t loaded = static_cast<std::size_t>(list->Count());
        list->Delete(0);
        const TTaskSaveResult result = file.Save(*list);
        list->Dispose();
        return loaded == 2 && result.Errno == EACCES ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadBytes(kPath), kTwoTasks);
}

TEST_F(TaskFileTest, TaskFileThatIsAFolderLoadsNothingAndIsNotReplaced)
{
    // Creates tasks.txt itself as a folder, not just its parent.
    fs::create_directories(kPath);
    EXPECT_EQ(FFile.Load(*FList).Errno, EISDIR);
    EXPECT_EQ(FList->Count(), 0);
    EXPECT_EQ(FFile.Save(*FList).Errno, EISDIR);
    EXPECT_TRUE(fs::is_directory(kPath));
}

// A save never overwrites a version it has not seen: the one found on disk is
// kept under a dated name first, and the next save finds its own file.
TEST_F(TaskFileTest, FileChangedOnDiskIsKeptUnderADatedNameBeforeItIsReplaced)
{
    // Fixes the clock, because the name of the conflict copy is built from the current time.
    const TPinnedMoment moment; // 05.03.2024 14:07:09
    const std::string other = "1\r\n\r\no\r\nother\r\n\r\n14.12.2026\r\n14.12.2026\r\n";
    struct TCase {
        const char* Meaning;
        bool ThereAtLoad;
        std::function<void()> Change;
        std::optional<std::string> Kept; // none: nothing to keep
    };
    // The changes differ in what they leave to notice: a rename brings in another file under the
    // same name, an append keeps the file but makes it longer, and the last two turn absence into
    // presence and back.
    const TCase cases[] = {
        {"replaced by another program", true,
         [&] {
             WriteBytes("DataBase/other.tmp", other);
             fs::rename("DataBase/other.tmp", kPath);
         },
         other},
        {"written in place", true, [] { std::ofstream(kPath, std::ios::binary | std::ios::app) << "\r\nmore"; },
         kTwoTasks + "\r\nmore"},
        {"made where there was none", false, [&] { WriteBytes(kPath, other); }, other},
        {"removed", true, [] { fs::remove(kPath); }, std::nullopt},
    };
    const std::string copyPath = kPath + ".conflict-20240305-140709";
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Meaning);
        TempDir dir;
        ScopedCurrentDir current(dir.path());
        fs::create_directory("DataBase");
        if (row.ThereAtLoad) WriteBytes(kPath, kTwoTasks);
        ComPtr<TAITaskList> list = TAITaskList::Create(nullptr, 0);
        TTaskFile file(kPath);
        EXPECT_TRUE(file.Load(*list).Clean());
        list->Add(MakeTask(u"n", u"mine", u"", kMidnight, kMidnight));
        row.Change();
        // A removed file counts as changed too, although there is then nothing to keep.
        EXPECT_TRUE(file.ChangedOnDisk());

        const TTaskSaveResult saved = file.Save(*list);
        ASSERT_TRUE(saved.Ok());
        EXPECT_EQ(saved.ConflictCopyPath, row.Kept ? copyPath : "");
        if (row.Kept) {
            EXPECT_EQ(ReadBytes(copyPath), *row.Kept);
        }
        // The other version is not merged in: the file holds this list alone, and the other text
        // lives on only in the copy.
        EXPECT_EQ(ReadBytes(kPath), TTaskFile::BuildText(*list, {}));
        EXPECT_FALSE(file.ChangedOnDisk());
        list->Add(MakeTask(u"n", u"again", u"", kMidnight, kMidnight));
        // The first save has made its own output the known version, so a further save must not
        // take it for a foreign change.
        EXPECT_EQ(file.Save(*list).ConflictCopyPath, "");
        list->Dispose();
    }
}

// A FIFO or a device in the task file's place is neither read (which could
// block the start for ever) nor replaced. Each case runs in a child that an
// alarm ends, so a blocking open fails the test instead of hanging it.
TEST_F(TaskFileTest, TaskFileThatIsNoRegularFileIsNotReadAndNeverReplaced)
{
    struct TCase {
        const char* Meaning;
        std::function<void()> Make;
        std::function<bool()> StillThere;
    };
    // Opening a FIFO to read can wait for a writer without end, and /dev/zero never reaches an end
    // of file. For the link, is_symlink looks at the link and is_character_file at its target, so
    // both must be untouched.
    const TCase cases[] = {
        {"FIFO", [] { ::mkfifo(kPath.c_str(), 0600); }, [] { return fs::is_fifo(kPath); }},
        {"link to a device", [] { fs::create_symlink("/dev/zero", kPath); },
         [] { return fs::is_symlink(kPath) && fs::is_character_file(kPath); }},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Meaning);
        TempDir dir;
        ScopedCurrentDir current(dir.path());
        fs::create_directory("DataBase");
        row.Make();
        const pid_t child = ::fork();
        if (child == 0) {
            ::alarm(20);
            ComPtr<TAITaskList> list = TAITaskList::Create(nullptr, 0);
            TTaskFile file(kPath);
            const TTaskLoadReport report = file.Load(*list);
            list->Add(MakeTask(u"n", u"t", u"", kMidnight, kMidnight));
            // The save is tried only after the load has refused, and it has to refuse for the same
            // reason.
            const bool refused = report.Errno == kNotRegularFile && file.Save(*list).Errno == kNotRegularFile;
            ::_exit(refused && list->Count() == 1 ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // An alarm ends the child by a signal, so WIFEXITED is false and the exit status below
        // would mean nothing; hence a check that stops the test.
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << " (blocked?)";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(row.StillThere());
        EXPECT_EQ(FolderNames("DataBase"), std::vector<std::string>{"tasks.txt"});
    }
}

} // namespace

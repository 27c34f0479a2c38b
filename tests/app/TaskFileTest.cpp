#include "app/TaskFile.h"

#include "frames/aiTask.h"
#include "platform/AnsiText.h"
#include "platform/DateTime.h"
#include "platform/RegionalSettings.h"

#include "FileSizeLimit.h"
#include "TaskMaker.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string kPath = "DataBase/tasks.txt";

std::string ReadBytes(const fs::path& APath)
{
    std::ifstream in(APath, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const fs::path& APath, std::string_view ABytes)
{
    fs::create_directories(APath.parent_path());
    std::ofstream(APath, std::ios::binary) << ABytes;
}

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
    if (::geteuid() != 0) return ABody();
    fs::permissions(AShared, fs::perms::all);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(90);
        ::_exit(ABody());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 91;
}

class TaskFileTest : public ::testing::Test {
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

    ComPtr<TAITask> AddTask(std::u16string AName, std::u16string ATitle, std::u16string ADescription,
                            TDateTime AStart, TDateTime AEnd)
    {
        ComPtr<TAITask> task = MakeTask(std::move(AName), std::move(ATitle), std::move(ADescription), AStart, AEnd);
        FList->Add(task);
        return task;
    }

    std::vector<std::u16string> Titles() const
    {
        std::vector<std::u16string> titles;
        for (int i = 0; i < FList->Count(); ++i) titles.push_back(FList->GetTask(i)->Title);
        return titles;
    }

    void LoadText(std::string_view AText)
    {
        WriteBytes(kPath, AText);
        FFile.Load(*FList);
    }

    TempDir FDir;
    ScopedCurrentDir FCurrent{FDir.path()};
    ComPtr<TAITaskList> FList = TAITaskList::Create(nullptr, 0);
    TTaskFile FFile{kPath};
};

const TDateTime kMorning = EncodeDateTime({2026, 12, 14, 7, 21, 11, 0});
const TDateTime kMidnight = EncodeDate(2026, 12, 15);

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
    TTaskFile again(kPath);
    again.Load(*loaded);
    ASSERT_EQ(loaded->Count(), 2);
    EXPECT_EQ(loaded->GetTask(0)->Title, u"title1");
    EXPECT_EQ(loaded->GetTask(1)->Title, u"title2");
    EXPECT_EQ(loaded->GetTask(0)->Name, u"name1");
    EXPECT_EQ(loaded->GetTask(0)->Description, u"comment1");
    EXPECT_EQ(loaded->GetTask(0)->DateTimeStart, kMorning);
    EXPECT_EQ(loaded->GetTask(0)->DateTimeEnd, kMidnight);
    EXPECT_TRUE(again.Unloaded().empty());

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
    FFile.Load(*FList);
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
    std::string mixedNoFinalEnd = kTwoTasks.substr(0, kTwoTasks.size() - 2);
    mixedNoFinalEnd.replace(mixedNoFinalEnd.find("\r\ntitle1"), 2, "\n");
    for (const TCase& row : {TCase{"CR LF", kTwoTasks}, TCase{"LF", lf}, TCase{"mixed, last line open", mixedNoFinalEnd}}) {
        SCOPED_TRACE(row.Meaning);
        ComPtr<TAITaskList> list = TAITaskList::Create(nullptr, 0);
        WriteBytes(kPath, row.Text);
        TTaskFile file(kPath);
        file.Load(*list);
        ASSERT_EQ(list->Count(), 2);
        EXPECT_EQ(list->GetTask(0)->Title, u"title1");
        EXPECT_EQ(list->GetTask(0)->Name, u"name1");
        EXPECT_EQ(list->GetTask(1)->DateTimeEnd, kMorning);
        list->Dispose();
    }
}

TEST_F(TaskFileTest, FirstLineThatIsNoPositiveCountLoadsNothing)
{
    const std::string record = "\r\nn\r\nt\r\nd\r\n14.12.2026\r\n14.12.2026\r\n";
    for (const char* first : {"abc", "", "-1", "0", "1x", "99999999999", " ", "+-1"}) {
        SCOPED_TRACE(first);
        TTaskFile file(kPath);
        WriteBytes(kPath, std::string(first) + "\r\n" + record);
        file.Load(*FList);
        EXPECT_EQ(FList->Count(), 0);
        EXPECT_TRUE(file.Unloaded().empty());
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
    EXPECT_EQ(FFile.Unloaded()[0][4], "31.02.2026");

    ASSERT_TRUE(FFile.Save(*FList).Ok());
    const std::string saved = ReadBytes(kPath);
    EXPECT_EQ(saved, "3\r\n"
                     "\r\nname1\r\ntitle1\r\n\r\n14.12.2026\r\n14.12.2026\r\n"
                     "\r\nname3\r\ntitle3\r\n\r\n15.12.2026\r\n15.12.2026\r\n" +
                         bad);

    // The next run reads and writes the same file again.
    ComPtr<TAITaskList> next = TAITaskList::Create(nullptr, 0);
    TTaskFile nextFile(kPath);
    nextFile.Load(*next);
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
    const std::string two = "\r\na\r\nt1\r\n\r\n14.12.2026\r\n14.12.2026\r\n\r\nb\r\nt2\r\n\r\n14.12.2026\r\n14.12.2026\r\n";
    for (const TCase& row : {TCase{"three promised", "3", "", 0}, TCase{"two billion promised", "2000000000", "", 0},
                             TCase{"trailing blank line", "3", "\r\n", 0},
                             TCase{"cut-off third record", "3", "\r\nc\r\nt3\r\n", 1}}) {
        SCOPED_TRACE(row.Meaning);
        ComPtr<TAITaskList> list = TAITaskList::Create(nullptr, 0);
        TTaskFile file(kPath);
        WriteBytes(kPath, row.Count + "\r\n" + two + row.Tail);
        file.Load(*list);
        EXPECT_EQ(list->Count(), 2);
        EXPECT_EQ(file.Unloaded().size(), row.Unloaded);
        list->Dispose();
    }
}

TEST_F(TaskFileTest, CutOffRecordIsWrittenBackPaddedToSixLines)
{
    LoadText("1\r\n\r\nc\r\nt3\r\n");
    ASSERT_TRUE(FFile.Save(*FList).Ok());
    EXPECT_EQ(ReadBytes(kPath), "1\r\n\r\nc\r\nt3\r\n\r\n\r\n\r\n");
}

TEST_F(TaskFileTest, TextsAreWindows1251OneBytePerLetter)
{
    AddTask(u"Имя", u"Задача", u"ёЁ €", kMidnight, kMidnight);
    ASSERT_TRUE(FFile.Save(*FList).Ok());
    EXPECT_EQ(ReadBytes(kPath),
              "1\r\n\r\n\xC8\xEC\xFF\r\n\xC7\xE0\xE4\xE0\xF7\xE0\r\n\xB8\xA8 \x88\r\n15.12.2026\r\n15.12.2026\r\n");

    ComPtr<TAITaskList> loaded = TAITaskList::Create(nullptr, 0);
    TTaskFile(kPath).Load(*loaded);
    ASSERT_EQ(loaded->Count(), 1);
    EXPECT_EQ(loaded->GetTask(0)->Title, u"Задача");
    EXPECT_EQ(loaded->GetTask(0)->Description, u"ёЁ €");
    loaded->Dispose();
}

TEST_F(TaskFileTest, LineBreakInsideATextIsWrittenAsABlank)
{
    AddTask(u"a\r\nb", u"c\nd", u"e\rf", kMidnight, kMidnight);
    ASSERT_TRUE(FFile.Save(*FList).Ok());
    EXPECT_EQ(ReadBytes(kPath), "1\r\n\r\na  b\r\nc d\r\ne f\r\n15.12.2026\r\n15.12.2026\r\n");
}

// A long list is written in pieces as it is made; the file is the same text
// as the one made whole.
TEST_F(TaskFileTest, LongListIsWrittenInPiecesByteForByte)
{
    for (int i = 0; i < 3000; ++i) {
        const std::u16string number = Utf8ToWide(std::to_string(i));
        AddTask(u"Задача " + number, u"title " + number, i == 1500 ? std::u16string(400000, u'ж') : u"№" + number,
                kMorning + i, kMidnight + i / 7.0);
    }
    ASSERT_TRUE(FFile.Save(*FList).Ok());
    const std::string written = ReadBytes(kPath);
    EXPECT_EQ(written, TTaskFile::BuildText(*FList, {}));
    EXPECT_GT(written.size(), 600000u);

    ComPtr<TAITaskList> loaded = TAITaskList::Create(nullptr, 0);
    TTaskFile again(kPath);
    again.Load(*loaded);
    ASSERT_EQ(loaded->Count(), 3000);
    EXPECT_EQ(loaded->GetTask(1500)->Description, std::u16string(400000, u'ж'));
    EXPECT_EQ(loaded->GetTask(2999)->Name, u"Задача 2999");
    EXPECT_EQ(DateTimeToStr(loaded->GetTask(2999)->DateTimeEnd), DateTimeToStr(FList->GetTask(2999)->DateTimeEnd));
    loaded->Dispose();
}

TEST_F(TaskFileTest, DiskFullPartWayLeavesTheFileAsItWas)
{
    LoadText(kTwoTasks);
    for (int i = 0; i < 3000; ++i) AddTask(u"name", u"title", std::u16string(100, u'я'), kMorning, kMidnight);
    {
        TFileSizeLimit limit(300000); // a few pieces get written first
        EXPECT_EQ(FFile.Save(*FList).Errno, EFBIG);
    }
    EXPECT_EQ(ReadBytes(kPath), kTwoTasks);
    EXPECT_EQ(FolderNames("DataBase"), std::vector<std::string>{"tasks.txt"});
}

TEST_F(TaskFileTest, SourceThatThrowsLeavesTheFileAsItWas)
{
    WriteBytes(kPath, kTwoTasks);
    const auto source = [](const TByteSink& AWrite) {
        AWrite("first piece");
        throw std::runtime_error("out of memory, say");
    };
    EXPECT_THROW(ReplaceFileContentsFrom(kPath, source, kPath + ".bak"), std::runtime_error);
    EXPECT_EQ(ReadBytes(kPath), kTwoTasks);
    EXPECT_EQ(FolderNames("DataBase"), std::vector<std::string>{"tasks.txt"});
}

TEST_F(TaskFileTest, BackupHoldsThePreviousBytesOneGeneration)
{
    const std::string original = "2\r\nnot quite a task file\r\n\x01\x02\r\n";
    LoadText(original);
    AddTask(u"n", u"t", u"", kMidnight, kMidnight);
    ASSERT_TRUE(FFile.Save(*FList).Ok());
    EXPECT_EQ(ReadBytes(kPath + ".bak"), original);
    const std::string first = ReadBytes(kPath);

    AddTask(u"n2", u"t2", u"", kMidnight, kMidnight);
    ASSERT_TRUE(FFile.Save(*FList).Ok());
    EXPECT_EQ(ReadBytes(kPath + ".bak"), first);
    EXPECT_NE(ReadBytes(kPath), first);
    EXPECT_EQ(FolderNames("DataBase"), (std::vector<std::string>{"tasks.txt", "tasks.txt.bak"}));
}

TEST_F(TaskFileTest, LinkedTaskFileIsWrittenThroughTheLink)
{
    WriteBytes("Synced/real.txt", "0\r\n");
    fs::create_directory("DataBase");
    fs::create_symlink("../Synced/real.txt", kPath);
    AddTask(u"n", u"t", u"", kMidnight, kMidnight);
    ASSERT_TRUE(FFile.Save(*FList).Ok());
    EXPECT_TRUE(fs::is_symlink(kPath));
    EXPECT_EQ(ReadBytes("Synced/real.txt"), "1\r\n\r\nn\r\nt\r\n\r\n15.12.2026\r\n15.12.2026\r\n");
    EXPECT_EQ(ReadBytes(kPath + ".bak"), "0\r\n");
    EXPECT_EQ(FolderNames("Synced"), std::vector<std::string>{"real.txt"});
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
        WriteBytes(kPath, original);
        ::chmod(kPath.c_str(), 0200);
        ComPtr<TAITaskList> list = TAITaskList::Create(nullptr, 0);
        TTaskFile file(kPath);
        file.Load(*list);
        if (list->Count() != 0) return 1;
        list->Add(TAITask::Create(nullptr, 0));
        const TFileResult result = file.Save(*list);
        list->Dispose();
        return result.Errno == EACCES ? 0 : 2;
    });
    EXPECT_EQ(code, 0);
    fs::permissions(kPath, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadBytes(kPath), original);
    EXPECT_EQ(FolderNames("DataBase"), std::vector<std::string>{"tasks.txt"});
}

TEST_F(TaskFileTest, FolderThatCannotBeWrittenLeavesTheFileAsItWas)
{
    const int code = RunWithoutRoot(FDir.path(), [&] {
        WriteBytes(kPath, kTwoTasks);
        ::chmod("DataBase", 0500);
        ComPtr<TAITaskList> list = TAITaskList::Create(nullptr, 0);
        TTaskFile file(kPath);
        file.Load(*list);
        list->Add(TAITask::Create(nullptr, 0));
        const TFileResult result = file.Save(*list);
        list->Dispose();
        return result.Errno == EACCES ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    fs::permissions("DataBase", fs::perms::owner_all);
    EXPECT_EQ(ReadBytes(kPath), kTwoTasks);
    EXPECT_EQ(FolderNames("DataBase"), std::vector<std::string>{"tasks.txt"});
}

TEST_F(TaskFileTest, ReadOnlyFileIsNotReplaced)
{
    const int code = RunWithoutRoot(FDir.path(), [&] {
        WriteBytes(kPath, kTwoTasks);
        ::chmod(kPath.c_str(), 0400);
        ComPtr<TAITaskList> list = TAITaskList::Create(nullptr, 0);
        TTaskFile file(kPath);
        file.Load(*list);
        const std::size_t loaded = static_cast<std::size_t>(list->Count());
        list->Delete(0);
        const TFileResult result = file.Save(*list);
        list->Dispose();
        return loaded == 2 && result.Errno == EACCES ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadBytes(kPath), kTwoTasks);
}

TEST_F(TaskFileTest, TaskFileThatIsAFolderLoadsNothingAndIsNotReplaced)
{
    fs::create_directories(kPath);
    FFile.Load(*FList);
    EXPECT_EQ(FList->Count(), 0);
    EXPECT_EQ(FFile.Save(*FList).Errno, EISDIR);
    EXPECT_TRUE(fs::is_directory(kPath));
}

} // namespace

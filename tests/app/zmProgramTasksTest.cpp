/*
 * Drives the program object that owns the task list, without a window but with real files, and
 * checks what it keeps, saves and logs. A subclass replaces the log with a vector, so a test reads
 * messages back with their type, raw text and parameters. The fixture enters a temporary folder
 * and starts the program there; tests then write files by relative path, load or save, and compare
 * files and messages. Tests of what lasts between runs destroy the program and start another in
 * the same folder.
 */
#include "app/zmProgramTasks.h"

#include "platform/AnsiText.h"
#include "platform/DateTime.h"
#include "platform/RegionalSettings.h"

#include "ScopedEnv.h"
#include "SmallDisk.h"
#include "Files.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/mount.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The program object with a log that only records what reaches it.
class TRecordingProgram : public TZMProgramTasks {
public:
    // Text keeps its %s unfilled and Params holds the values for them, so a test compares the two
    // apart.
    struct TMessage {
        TLogGroupMessage Group;
        TLogTypeMessage Type;
        std::u16string Text;
        std::vector<std::u16string> Params;
    };
    std::vector<TMessage> Messages;

    using TZMProgramTasks::DoneObjects;

protected:
    // TProgram::Create calls the protected constructor below.
    friend class TProgram;
    explicit TRecordingProgram(TProgramStart AStart) : TZMProgramTasks(std::move(AStart)) {}

    // Copies the text, since the view need not outlive the call, and turns integer parameters into
    // decimal text so that tests compare strings alone: a count of 2 is kept as u"2".
    std::int32_t DoLog(TLogGroupMessage AGroup, TLogTypeMessage AType, std::u16string_view AMsg,
                       const TParams& AParams) override
    {
        TMessage message{AGroup, AType, std::u16string(AMsg), {}};
        for (const TVarRec& param : AParams)
            message.Params.push_back(param.IsInteger() ? Utf8ToWide(std::to_string(param.Integer())) : param.String());
        Messages.push_back(std::move(message));
        return 0;
    }
};

using TProgramHandle = TProgramPtr<TRecordingProgram>;

// The program file lies in the current (the test's) folder, so its log
// folder is made there and never in the user's state folder.
TProgramHandle StartProgram()
{
    return TProgram::Create<TRecordingProgram>(TProgramStart{{}, (fs::current_path() / "ZM_Tasks").string()});
}

// The start and length are the same for each task, so tests tell tasks apart by title or by the
// returned key.
TTaskKey AddTask(TZMProgramTasks& AProgram, const std::u16string& ATitle)
{
    const TDateTime start = EncodeDateTime({2026, 12, 14, 7, 21, 11, 0});
    return AProgram.TaskModel()->Add({u"name of " + ATitle, ATitle, u"", start, start + 1}, TChangeSource::User);
}

class ZMProgramTasksTest : public ::testing::Test {
protected:
    // Runs after the members are built, so the program has already started; the settings are in
    // force by the time a test reads a date such as 14.12.2026.
    void SetUp() override
    {
        SetAnsiCodePage("WINDOWS-1251");
        PinFormatSettings(HomeFormatSettings());
    }
    void TearDown() override { UnpinFormatSettings(); }

    // The order matters: the folder must exist before it is entered, and be entered before
    // StartProgram reads the current path. Destruction runs in reverse, the program first.
    TempDir FDir;
    ScopedCurrentDir FCurrent{FDir.path()};
    TProgramHandle FProgram = StartProgram();
};

TEST_F(ZMProgramTasksTest, InitObjectsSetsTheLogPlaceAndMakesAnEmptyList)
{
    EXPECT_EQ(FProgram->LogDir(), Utf8ToWide((FDir / "Logs/").string()));
    EXPECT_EQ(FProgram->LogTypes(), 14);
    // TaskCount is 0 both for an empty list and for none, as after DoneObjects, so the pointer is
    // checked first.
    ASSERT_NE(FProgram->TaskModel(), nullptr);
    EXPECT_EQ(FProgram->TaskCount(), 0);
    EXPECT_EQ(TProgram::Current(), FProgram.get());
}

TEST_F(ZMProgramTasksTest, IndexesOutsideTheListGiveNoneAndFalse)
{
    const TTaskKey first = AddTask(*FProgram, u"a");
    const TTaskKey second = AddTask(*FProgram, u"b");
    // With two tasks, -1 and 2 lie just outside the valid 0 and 1; the two extremes catch index
    // arithmetic that would overflow.
    for (const std::int32_t index : {-1, 2, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(FProgram->TaskAt(index));
        EXPECT_FALSE(FProgram->DeleteTask(index));
        EXPECT_EQ(FProgram->TaskCount(), 2);
    }
    EXPECT_EQ(FProgram->TaskAt(0).Key(), first);
    EXPECT_TRUE(FProgram->DeleteTask(0));
    EXPECT_EQ(FProgram->TaskCount(), 1);
    EXPECT_EQ(FProgram->TaskAt(0).Key(), second);
    EXPECT_TRUE(FProgram->TaskModel()->Undo(TChangeSource::User)); // the delete went through the door
    EXPECT_EQ(FProgram->TaskAt(0).Key(), first);
}

TEST_F(ZMProgramTasksTest, DoneObjectsDisposesOfTheList)
{
    AddTask(*FProgram, u"kept by the test");
    const TTaskView task = FProgram->TaskAt(0);
    FProgram->DoneObjects();
    EXPECT_EQ(FProgram->TaskModel(), nullptr);
    EXPECT_EQ(FProgram->TaskCount(), 0);
    EXPECT_FALSE(FProgram->TaskAt(0));
    EXPECT_FALSE(FProgram->DeleteTask(0));
    EXPECT_FALSE(FProgram->SaveTasks());
    EXPECT_EQ(task->Title(), u"kept by the test"); // a view keeps its task

    // The list is already gone here, so destroying the program must also work after an explicit
    // DoneObjects.
    FProgram.reset();
    EXPECT_EQ(TProgram::Current(), nullptr);
}

TEST_F(ZMProgramTasksTest, TasksSurviveFromOneRunToTheNext)
{
    fs::create_directory("DataBase");
    {
        // The first line is the record count; each record is an empty line, name, title, text,
        // start and end. The first record's start is "not a date", so of the two only "old" is
        // listed.
        std::ofstream("DataBase/tasks.txt", std::ios::binary)
            << "2\r\n\r\nbad\r\nbad\r\n\r\nnot a date\r\n14.12.2026\r\n\r\nn\r\nold\r\n\r\n14.12.2026\r\n14.12.2026\r\n";
    }
    FProgram->LoadTasks();
    ASSERT_EQ(FProgram->TaskCount(), 1);
    AddTask(*FProgram, u"Новая");
    EXPECT_TRUE(FProgram->SaveTasks());
    ASSERT_EQ(FProgram->Messages.size(), 1u); // the record that did not load, nothing of the save
    EXPECT_EQ(FProgram->Messages[0].Type, ltWarning);
    // The second parameter is the number of records that did not load.
    EXPECT_EQ(FProgram->Messages[0].Params.at(1), u"1");
    FProgram.reset();

    TProgramHandle next = StartProgram();
    next->LoadTasks();
    ASSERT_EQ(next->TaskCount(), 2);
    EXPECT_EQ(next->TaskAt(0)->Title(), u"old");
    EXPECT_EQ(next->TaskAt(1)->Title(), u"Новая");
    EXPECT_TRUE(next->SaveTasks());
    // The record that could not be read is written back with its lines as they were, so loading
    // and saving does not lose it.
    EXPECT_NE(ReadBytes("DataBase/tasks.txt").find("\r\nbad\r\nbad\r\n\r\nnot a date\r\n"), std::string::npos);
}

// Records written in another locale's date form (en_US's month first) are
// listed, and the log says so once, with how many.
TEST_F(ZMProgramTasksTest, RecordsInAnotherLocalesFormAreLoggedOnce)
{
    fs::create_directory("DataBase");
    // In the first record 15 cannot be a month, so it reads as 15 December. The third, 02/01/2026,
    // would be a valid date in either order, yet it counts as foreign too. Only b has the home
    // form, which makes the logged count 2.
    WriteBytes("DataBase/tasks.txt", "3\r\n\r\na\r\nA\r\n\r\n12/15/2026 13:05:00\r\n12/16/2026\r\n"
                                     "\r\nb\r\nB\r\n\r\n14.12.2026\r\n14.12.2026\r\n"
                                     "\r\nc\r\nC\r\n\r\n02/01/2026 10:00:00\r\n02/01/2026 11:00:00\r\n");
    FProgram->LoadTasks();
    ASSERT_EQ(FProgram->TaskCount(), 3);
    EXPECT_EQ(FProgram->TaskAt(0)->DateTimeStart(), EncodeDateTime({2026, 12, 15, 13, 5, 0, 0}));
    ASSERT_EQ(FProgram->Messages.size(), 1u);
    const TRecordingProgram::TMessage& told = FProgram->Messages[0];
    EXPECT_EQ(told.Type, ltWarning);
    EXPECT_NE(told.Text.find(u"других региональных настроек"), std::u16string::npos) << WideToUtf8(told.Text);
    EXPECT_EQ(told.Params, (std::vector<std::u16string>{Utf8ToWide((FDir / "DataBase/tasks.txt").string()), u"2"}));
}

// Sorted because directory_iterator gives entries in no set order. A folder that does not exist
// throws.
std::vector<std::string> FolderNames(const fs::path& AFolder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(AFolder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A save that cannot reach the file leaves the old file as it was, puts the
// tasks into the emergency copy and logs both, with the path and the reason.
TEST_F(ZMProgramTasksTest, SaveThatFailsKeepsTheOldFileAndTheTasksInTheEmergencyCopy)
{
    struct TCase {
        const char* Meaning;
        int Errno;
    };
    for (const TCase& row : {TCase{"full disk", ENOSPC}, TCase{"read-only disk", EROFS}}) {
        SCOPED_TRACE(row.Meaning);
        TempDir dir;
        ScopedCurrentDir current(dir.path());
        TScopedEnv state("XDG_STATE_HOME", (dir / "state").c_str());
        TProgramHandle program = StartProgram();
        // Declared after the folder and the program, so it is destroyed before them.
        TSmallDisk disk(dir / "DataBase");
        const std::string old = "1\r\n\r\nn\r\nold\r\n\r\n14.12.2026\r\n14.12.2026\r\n";
        std::ofstream("DataBase/tasks.txt", std::ios::binary) << old;
        program->LoadTasks();
        for (int i = 0; i < 50; ++i) AddTask(*program, u"task " + Utf8ToWide(std::to_string(i)));
        // The disk fails only now, because the old file had to be written and loaded first.
        if (row.Errno == ENOSPC) disk.Fill();
        else ASSERT_TRUE(disk.MakeReadOnly());

        EXPECT_FALSE(program->SaveTasks());

        EXPECT_EQ(ReadBytes("DataBase/tasks.txt"), old);
        auto names = FolderNames("DataBase");
        // Apart from the filler, tasks.txt must be alone: a failed save leaves no half-written
        // file or backup beside it.
        std::erase(names, "filler");
        EXPECT_EQ(names, std::vector<std::string>{"tasks.txt"});
        const std::vector<std::string> copies = FolderNames(dir / "state/ZM_Tasks");
        ASSERT_EQ(copies.size(), 1u);
        const fs::path copy = dir / "state/ZM_Tasks" / copies[0];
        // The copy holds the whole list, the loaded task and the fifty added ones, not just the
        // changes.
        EXPECT_EQ(ReadBytes(copy), program->TasksText());
        ASSERT_EQ(program->Messages.size(), 2u);
        const TRecordingProgram::TMessage& error = program->Messages[0];
        EXPECT_EQ(error.Group, lgGeneral);
        EXPECT_EQ(error.Type, ltError);
        EXPECT_EQ(error.Text, u"Ошибка записи файла заданий \"%s\": %s");
        EXPECT_EQ(error.Params, (std::vector<std::u16string>{Utf8ToWide((dir / "DataBase/tasks.txt").string()),
                                                             Utf8ToWide(ErrnoText(row.Errno))}));
        EXPECT_EQ(program->Messages[1].Type, ltWarning);
        EXPECT_EQ(program->Messages[1].Params, std::vector<std::u16string>{Utf8ToWide(copy.string())});
    }
}

// A save whose previous file cannot be kept beside it still replaces the
// file, and the log names the backup that was not written and why.
TEST_F(ZMProgramTasksTest, BackupThatCannotBeKeptIsLoggedWithItsPath)
{
    WriteBytes("DataBase/tasks.txt", "0\r\n");
    // A file cannot take the place of a folder, which gives the EISDIR expected in the log below.
    fs::create_directories("DataBase/tasks.txt.bak/in the way");
    FProgram->LoadTasks();
    AddTask(*FProgram, u"new");

    EXPECT_TRUE(FProgram->SaveTasks());

    EXPECT_EQ(ReadBytes("DataBase/tasks.txt"), FProgram->TasksText());
    ASSERT_EQ(FProgram->Messages.size(), 1u);
    EXPECT_EQ(FProgram->Messages[0].Type, ltWarning);
    EXPECT_EQ(FProgram->Messages[0].Text, u"Не удалось сохранить копию файла заданий \"%s\": %s");
    EXPECT_EQ(FProgram->Messages[0].Params,
              (std::vector<std::u16string>{Utf8ToWide((FDir / "DataBase/tasks.txt.bak").string()),
                                           Utf8ToWide(ErrnoText(EISDIR))}));
}

TEST_F(ZMProgramTasksTest, IdentitiesSurviveFromOneRunToTheNextAndTheirFileNeverFailsTheTaskSave)
{
    AddTask(*FProgram, u"a");
    AddTask(*FProgram, u"b");
    // Refers into FProgram and must not be used after the reset below; the first uid is held as a
    // string of its own and outlives it.
    TTaskIdentities& ids = *FProgram->Identities();
    const std::string first = ids.UidOf(FProgram->TaskAt(0).Key());
    ids.SetProperty(FProgram->TaskAt(1).Key(), "X-ZM-ETAG", "\"7\"");
    // Something in the side file's place: the task file is still written.
    fs::create_directories(TTaskIdentities::FilePath);
    ASSERT_TRUE(FProgram->SaveTasks());
    EXPECT_EQ(FProgram->Messages.back().Type, ltWarning);
    EXPECT_NE(FProgram->Messages.back().Text.find(u"идентификаторов"), std::u16string::npos);
    fs::remove(TTaskIdentities::FilePath);
    // No task changed since the last save, so the side file must be written even when the list is
    // the same.
    ASSERT_TRUE(FProgram->SaveTasks()); // and the next save writes it

    TProgramHandle next;
    // Reset comes before the assignment, which alone would start the new program while the old one
    // still lived.
    FProgram.reset();
    next = StartProgram();
    next->LoadTasks();
    ASSERT_EQ(next->TaskCount(), 2);
    EXPECT_EQ(next->Identities()->UidOf(next->TaskAt(0).Key()), first);
    EXPECT_EQ(next->Identities()->Property(next->TaskAt(1).Key(), "X-ZM-ETAG"), "\"7\"");

    // A damaged side file: the tasks are all there, with new identities, and no word about it.
    next.reset();
    // Has a valid beginning but breaks off inside the first task block, so no identity can be
    // taken from it.
    WriteBytes(TTaskIdentities::FilePath, "BEGIN:VCALENDAR\r\nX-ZM-IDENTITIES:1\r\nBEGIN:X-ZM-TASK\r\n\x01\xff");
    next = StartProgram();
    next->LoadTasks();
    ASSERT_EQ(next->TaskCount(), 2);
    EXPECT_NE(next->Identities()->UidOf(next->TaskAt(0).Key()), first);
    EXPECT_TRUE(next->Messages.empty());
}

} // namespace

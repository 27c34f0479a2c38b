// Single faults the sweep found, each struck on purpose in the real program:
// the exit code after a failed exit save that a later save set right, a
// failed look at the file before it is replaced, and a failed look at the
// file just read.
#include "platform/AnsiText.h"

#include "FaultRun.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace faults;

const std::string kTasks = "1\r\n\r\nn1\r\nfirst task\r\nc1\r\n14.12.2026 07:21:11\r\n14.12.2026 08:21:11\r\n";

std::vector<std::string> Named(const TRunFolder& AFolder, const std::string& APart)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(AFolder.Root() / "DataBase"))
        if (entry.path().filename().string().find(APart) != std::string::npos) found.push_back(ReadBytes(entry.path()));
    return found;
}

// How many calls of AName under the folders a run with ASetup makes.
long CallsNamed(TRunFolder& AFolder, const TRunSetup& ASetup, const std::string& AName)
{
    AFolder.Begin(kTasks);
    return static_cast<long>(CallsOf(AFolder.Run(ASetup, {.Only = AName}).Trace).size());
}

std::string Ansi(std::u16string_view AText)
{
    SetAnsiCodePage("WINDOWS-1251");
    return WideToAnsi(AText);
}

// The exit's save fails (its rename over the file), the tasks go to the
// emergency copy; the save as the window goes reaches the file. The exit
// code and the log's last word are those of that last save.
TEST(TaskSaveFaultsTest, ExitCodeIsThatOfTheLastSave)
{
    TempDir dir;
    TRunFolder folder(dir / "w");
    folder.Begin(kTasks);
    const TRunResult run = folder.Run({.Script = "add-exit"}, {.Kind = "eio", .At = 2, .Only = "rename"});
    ASSERT_TRUE(run.Exited());
    EXPECT_EQ(run.Code(), 0);
    EXPECT_NE(ReadBytes(folder.TaskFile()).find("added by the script"), std::string::npos);
    const std::string log = folder.Log();
    const std::size_t emergency = log.rfind(Ansi(u"Задания записаны в аварийную копию"));
    ASSERT_NE(emergency, std::string::npos) << "the exit's save did not fail as planned";
    EXPECT_GT(log.rfind(Ansi(u"Задания записаны в файл заданий")) + 1, emergency + 1) << log;
}

// Another program replaced the file; whichever look at it fails, its version
// is never replaced without a conflict copy (the backup is no keeping: the
// next save replaces it).
TEST(TaskSaveFaultsTest, FailedLookAtAChangedFileStillKeepsItsVersion)
{
    TempDir dir;
    TRunFolder folder(dir / "w");
    const TRunSetup replace{.Script = "replace"};
    const long stats = CallsNamed(folder, replace, "stat");
    ASSERT_GT(stats, 0);
    for (long at = 1; at <= stats; ++at) {
        SCOPED_TRACE("stat " + std::to_string(at));
        folder.Begin(kTasks);
        const TRunResult run = folder.Run(replace, {.Kind = "eio", .At = at, .Only = "stat"});
        ASSERT_TRUE(run.Exited());
        const std::string file = ReadBytes(folder.TaskFile());
        if (file.find("another program") != std::string::npos) continue; // never replaced
        const std::vector<std::string> conflicts = Named(folder, ".conflict-");
        ASSERT_EQ(conflicts.size(), 1u);
        EXPECT_NE(conflicts[0].find("another program"), std::string::npos);
    }
}

// A failed look at a file just read or written makes no conflict copy of
// the program's own file.
TEST(TaskSaveFaultsTest, FailedLookAtTheOwnFileMakesNoConflictCopy)
{
    TempDir dir;
    TRunFolder folder(dir / "w");
    const TRunSetup add{.Script = "add"};
    const long looks = CallsNamed(folder, add, "fstat");
    ASSERT_GT(looks, 0);
    for (long at = 1; at <= looks; ++at) {
        SCOPED_TRACE("fstat " + std::to_string(at));
        folder.Begin(kTasks);
        const TRunResult run = folder.Run(add, {.Kind = "eio", .At = at, .Only = "fstat"});
        ASSERT_TRUE(run.Exited());
        EXPECT_EQ(Named(folder, ".conflict-").size(), 0u);
    }
}

} // namespace

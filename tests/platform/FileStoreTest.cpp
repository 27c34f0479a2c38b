/*
 * Checks that replacing a file swaps in the new bytes whole or leaves the old ones, with the
 * previous content kept as a backup. The fixture moves into a fresh folder, so the relative paths
 * below point into it. Tests write the old bytes, call the replacement, then compare the result's
 * fields, the contents and the complete folder listing. The listing is what reveals a temporary
 * file left behind.
 */
#include "platform/FileStore.h"

#include "Files.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string kPath = "DataBase/tasks.txt";
const std::string kBackup = kPath + ".bak";
const std::string kOld = "the old bytes";

// The order of a directory_iterator is unspecified, so the names are sorted before they are
// compared with fixed lists.
std::vector<std::string> FolderNames(const fs::path& AFolder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(AFolder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class FileStoreTest : public ::testing::Test {
protected:
    // Must stay above FCurrent: members are initialized in the order of declaration, and FCurrent
    // takes its path from this one.
    TempDir FDir;
    ScopedCurrentDir FCurrent{FDir.path()};
};

TEST_F(FileStoreTest, ReplacesTheFileAndKeepsThePreviousBytesOneGeneration)
{
    WriteBytes(kPath, kOld);
    const TReplaceResult first = ReplaceFileContents(kPath, "first", kBackup);
    ASSERT_TRUE(first.Ok());
    // The stamp handed back must match the file under its final name, so a caller can compare it
    // with a later StampOf.
    EXPECT_EQ(first.Stamp, StampOf(kPath));
    EXPECT_EQ(ReadBytes(kPath), "first");
    EXPECT_EQ(ReadBytes(kBackup), kOld);
    // The second replacement moves "first" into the backup, and the old bytes kept there until now
    // are gone.
    ASSERT_TRUE(ReplaceFileContents(kPath, "second", kBackup).Ok());
    EXPECT_EQ(ReadBytes(kBackup), "first");
    EXPECT_EQ(FolderNames("DataBase"), (std::vector<std::string>{"tasks.txt", "tasks.txt.bak"}));
}

// A replacement that does not happen says why and which path the failure
// concerns, leaves the file as it was and nothing beside it.
TEST_F(FileStoreTest, FailureLeavesTheFileAndSaysWhyAndForWhichPath)
{
    struct TCase {
        const char* Meaning;
        std::function<void()> Arrange;
        // Called before the rename; a status with an error number calls the replacement off, and
        // that number and path come back in the result. Left empty, there is no such check.
        TBeforeReplace Before;
        int Errno;
        // A predicate and not a plain string, since a temporary file's name holds the process id
        // and is not known in advance.
        std::function<bool(const std::string&)> ErrorPathIs;
    };
    const auto isFile = [](const std::string& APath) { return APath == kPath; };
    const auto isTemporary = [](const std::string& APath) { return APath.starts_with(kPath + ".tmp"); };
    const TCase cases[] = {
        {"a folder in the file's place",
         [] {
             // A file cannot be renamed over a folder, so putting one at the target's name makes
             // the replacement fail with EISDIR.
             fs::remove(kPath);
             fs::create_directory(kPath);
         },
         {}, EISDIR, isFile},
        {"a full disk", [] { InjectWriteErrnoForTests("DataBase", ENOSPC); }, {}, ENOSPC, isTemporary},
        {"called off before the rename", [] {},
         [](const std::string&) { return TFileStatus{EEXIST, "DataBase/tasks.txt.conflict"}; }, EEXIST,
         [](const std::string& APath) { return APath == "DataBase/tasks.txt.conflict"; }},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Meaning);
        // A new folder for the row, so what Arrange did for the row before cannot reach it.
        TempDir dir;
        ScopedCurrentDir current(dir.path());
        WriteBytes(kPath, kOld);
        row.Arrange();
        // Taken after Arrange, so that the later comparison shows only what the replacement itself
        // changed.
        const std::vector<std::string> before = FolderNames("DataBase");
        const TReplaceResult result = ReplaceFileContents(kPath, "new bytes", kBackup, row.Before);
        // The injected error outlasts the call, so it is cleared before the next row writes its
        // files.
        InjectWriteErrnoForTests({}, 0);
        EXPECT_FALSE(result.Ok());
        EXPECT_EQ(result.Errno, row.Errno);
        EXPECT_TRUE(row.ErrorPathIs(result.ErrorPath)) << result.ErrorPath;
        EXPECT_EQ(FolderNames("DataBase"), before);
        // In the first row a folder stands at this path, and there are no bytes to compare.
        if (fs::is_regular_file(kPath)) {
            EXPECT_EQ(ReadBytes(kPath), kOld);
        }
    }
}

TEST_F(FileStoreTest, BackupThatCannotBeKeptIsToldWithItsPathAndTheFileIsStillReplaced)
{
    WriteBytes(kPath, kOld);
    // A folder with something in it cannot be replaced by a rename, so the backup fails while the
    // file itself can still be written.
    fs::create_directories(kBackup + "/in the way");
    const TReplaceResult result = ReplaceFileContents(kPath, "new bytes", kBackup);
    ASSERT_TRUE(result.Ok());
    EXPECT_NE(result.BackupErrno, 0);
    EXPECT_EQ(result.BackupPath, kBackup);
    EXPECT_EQ(ReadBytes(kPath), "new bytes");
    EXPECT_EQ(FolderNames("DataBase"), (std::vector<std::string>{"tasks.txt", "tasks.txt.bak"}));
}

TEST_F(FileStoreTest, SourceThatThrowsLeavesTheFileAsItWas)
{
    WriteBytes(kPath, kOld);
    // Throws after a piece has been handed over, so the failure comes in the middle of writing and
    // not before it.
    const auto source = [](const TByteSink& AWrite) {
        AWrite("first piece");
        throw std::runtime_error("out of memory, say");
    };
    EXPECT_THROW((void)ReplaceFileContentsFrom(kPath, source, kBackup), std::runtime_error);
    EXPECT_EQ(ReadBytes(kPath), kOld);
    EXPECT_EQ(FolderNames("DataBase"), std::vector<std::string>{"tasks.txt"});
}

// A replacement killed part-way leaves its temporary file; the next one
// removes the leftovers of processes that no longer run, the backup's too,
// and nothing else.
TEST_F(FileStoreTest, KilledReplacementLeavesNothingThatTheNextOneKeeps)
{
    WriteBytes(kPath, kOld);
    // A real child process gives a real half-written file and a process id that is known to have
    // ended.
    const pid_t child = ::fork();
    if (child == 0) {
        (void)ReplaceFileContentsFrom(kPath, [](const TByteSink& AWrite) {
            AWrite("half a file");
            ::pause(); // killed here
        });
        ::_exit(0);
    }
    // Temporary names are the path, ".tmp", the process id, a dash and a number from 0: child 4321
    // would leave "DataBase/tasks.txt.tmp4321-0".
    const std::string leftover = kPath + ".tmp" + std::to_string(child) + "-0";
    // Waits until the child has written its piece, for at most 3000 rounds of 10 ms, about 30
    // seconds.
    for (int wait = 0; wait < 3000 && ReadBytes(leftover) != "half a file"; ++wait) ::usleep(10000);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The child has been reaped by waitpid at this point. Before that, a killed process still
    // holds its id as a zombie and could pass for a running one.
    ASSERT_EQ(ReadBytes(leftover), "half a file");
    const std::string dead = std::to_string(child);
    WriteBytes(kBackup + ".tmp" + dead + "-3", "a killed backup");
    // Copies kept beside the file are written the same way where there are no hard links.
    WriteBytes(kPath + ".damaged-20261214-072111.tmp" + dead + "-0", "a killed copy of a damaged file");
    WriteBytes(kPath + ".conflict-20261214-072111-2.tmp" + dead + "-1", "a killed conflict copy");
    WriteBytes(kPath + ".tmp1-0", "pid 1 still runs");
    WriteBytes(kPath + ".tmpnotes", "only looks alike");
    WriteBytes("DataBase/other.txt.tmp" + dead + "-0", "another file's");

    const TReplaceResult result = ReplaceFileContents(kPath, "new bytes", kBackup);
    ASSERT_TRUE(result.Ok());
    // The child's own file, the backup's, the damaged copy's and the conflict copy's. The other
    // three stay: process 1 is alive, "notes" is no process id, and other.txt is a different file.
    EXPECT_EQ(result.StaleRemoved, 4);
    EXPECT_EQ(FolderNames("DataBase"), (std::vector<std::string>{"other.txt.tmp" + dead + "-0", "tasks.txt",
                                                                 "tasks.txt.bak", "tasks.txt.tmp1-0",
                                                                 "tasks.txt.tmpnotes"}));
}

// The backup a second name of the file already (a link made by hand, or left
// by a save killed between its steps): renaming between two names of one
// file does nothing, so the backup's temporary name must still go.
TEST_F(FileStoreTest, BackupThatIsASecondNameOfTheFileLeavesNoTemporary)
{
    WriteBytes(kPath, kOld);
    fs::create_hard_link(kPath, kBackup);

    const TReplaceResult result = ReplaceFileContents(kPath, "new bytes", kBackup);
    ASSERT_TRUE(result.Ok());
    EXPECT_EQ(result.BackupErrno, 0);
    EXPECT_EQ(ReadBytes(kPath), "new bytes");
    // The new bytes arrive under a new file and are not written into the old one, so the second
    // name still leads to the old content.
    EXPECT_EQ(ReadBytes(kBackup), kOld);
    EXPECT_EQ(FolderNames("DataBase"), (std::vector<std::string>{"tasks.txt", "tasks.txt.bak"}));
}

TEST_F(FileStoreTest, CopyKeptBesideNeverReplacesAFileOfThatName)
{
    WriteBytes(kPath, kOld);
    ASSERT_TRUE(KeepCopyAs(kPath, kPath + ".copy").Ok());
    EXPECT_EQ(ReadBytes(kPath + ".copy"), kOld);

    WriteBytes(kPath + ".taken", "someone else's");
    // The copy is refused with EEXIST and the path that was taken, where a plain rename would have
    // overwritten it.
    const TFileStatus taken = KeepCopyAs(kPath, kPath + ".taken");
    EXPECT_EQ(taken.Errno, EEXIST);
    EXPECT_EQ(taken.Path, kPath + ".taken");
    EXPECT_EQ(ReadBytes(kPath + ".taken"), "someone else's");
}

} // namespace

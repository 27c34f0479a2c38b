/*
 * Checks the folder helpers by calling them and then comparing their answers with what
 * std::filesystem finds on disk. Tests that create folders work under a fresh TempDir, so nothing
 * carries over from one to the next. The per-user folders are steered by environment variables,
 * which scoped objects set before the helper is called. ProgramLogDir joins both halves: it makes
 * a Logs folder beside the program or falls back to the state folder that UserStateDir would name.
 */
#include "platform/Directories.h"

#include "ScopedEnv.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

TEST(Directories, IsExistingDirectory)
{
    TempDir temp;
    std::ofstream(temp / "file") << "x";
    EXPECT_TRUE(IsExistingDirectory(temp.str()));
    EXPECT_TRUE(IsExistingDirectory(temp.str() + "/"));
    EXPECT_TRUE(IsExistingDirectory("/"));
    // A regular file exists but is no folder, so a check for mere existence would fail here.
    EXPECT_FALSE(IsExistingDirectory((temp / "file").string()));
    EXPECT_FALSE(IsExistingDirectory((temp / "missing").string()));
    EXPECT_FALSE(IsExistingDirectory(""));
}

TEST(Directories, ForceDirectoryPathCreatesEveryMissingLevel)
{
    TempDir temp;
    // Only A is there beforehand, so the call has to make B and then C inside it. The slash at the
    // end of the target must not count as one more level.
    fs::create_directory(temp / "A");
    const std::string target = (temp / "A" / "B" / "C").string() + "/";
    EXPECT_TRUE(ForceDirectoryPath(target));
    EXPECT_TRUE(fs::is_directory(temp / "A" / "B" / "C"));
    EXPECT_TRUE(ForceDirectoryPath(target)); // present already
    EXPECT_TRUE(ForceDirectoryPath((temp / "D" / "E").string()));
    EXPECT_TRUE(fs::is_directory(temp / "D" / "E"));
}

TEST(Directories, ForceDirectoryPathOfNothingOrTheRootIsTrue)
{
    EXPECT_TRUE(ForceDirectoryPath(""));
    EXPECT_TRUE(ForceDirectoryPath("/"));
    EXPECT_TRUE(ForceDirectoryPath("//"));
}

TEST(Directories, ForceDirectoryPathCreatesRelativeAndShortPaths)
{
    TempDir temp;
    // Relative names are resolved against the current folder. The object is declared after temp,
    // so it is destroyed before the folder it points into.
    ScopedCurrentDir here(temp.path());
    // Short names are folders like any other; only the root stands for itself.
    EXPECT_TRUE(ForceDirectoryPath("ab"));
    EXPECT_TRUE(fs::is_directory(temp / "ab"));
    EXPECT_TRUE(ForceDirectoryPath("x/"));
    EXPECT_TRUE(fs::is_directory(temp / "x"));
    EXPECT_TRUE(ForceDirectoryPath("Logs/Deep/"));
    EXPECT_TRUE(fs::is_directory(temp / "Logs" / "Deep"));
}

TEST(Directories, ForceDirectoryPathStopsWhereAParentCannotBeMade)
{
    TempDir temp;
    std::ofstream(temp / "file") << "x";
    // A regular file stands where a parent folder is needed, so neither B nor C can be made below
    // it.
    EXPECT_FALSE(ForceDirectoryPath((temp / "file" / "B" / "C").string()));
    // The name is taken, but by a file: being present is not enough, the path has to end as a
    // folder.
    EXPECT_FALSE(ForceDirectoryPath((temp / "file").string() + "/"));

    // A read-only parent: the first level fails, so the second is never tried.
    fs::create_directory(temp / "ro");
    // Without the write bit no entry can be added to the folder. Read and execute stay, so the
    // check for B further down can still look inside.
    fs::permissions(temp / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    // Permission bits do not hold back a process run as root. There the probe folder is created
    // and the expectations below would fail for no fault of the helper, so the test is skipped.
    if (ForceDirectoryPath((temp / "ro" / "probe").string())) GTEST_SKIP() << "running with rights over every folder";
    EXPECT_FALSE(ForceDirectoryPath((temp / "ro" / "B" / "C").string()));
    EXPECT_FALSE(fs::exists(temp / "ro" / "B"));
}

TEST(Directories, ExtractFileDirAndName)
{
    struct TCase {
        const char* Path;
        const char* Dir;
        const char* Name;
    };
    // The folder part keeps its slash, so both parts joined give back the path: "/a/b/c.d" is
    // "/a/b/" and "c.d". A path ending in a slash has an empty name, and one without a slash has
    // an empty folder.
    const TCase cases[] = {
        {"/a/b/c.d", "/a/b/", "c.d"},
        {"/a/b/", "/a/b/", ""},
        {"c.d", "", "c.d"},
        {"/c.d", "/", "c.d"},
        {"", "", ""},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ExtractFileDir(c.Path), c.Dir) << c.Path;
        EXPECT_EQ(ExtractFileName(c.Path), c.Name) << c.Path;
    }
}

TEST(Directories, UserStateDataAndConfigDirsFollowTheirVariableThenTheHomeFolder)
{
    struct TCase {
        // Goes into all three XDG variables alike; nullptr means that they are not set.
        const char* Value;
        const char* Home;
        const char* State;
        const char* Data;
        const char* Config;
    };
    // An absolute value wins, with or without its last slash: "/x/y" and "/x/y/" both give
    // "/x/y/ZM_Tasks/". A relative, empty or unset one is passed over for the home folder, and
    // there the three kinds part ways into .local/state, .local/share and .config.
    for (const TCase& row : {TCase{"/x/y", "/home/u", "/x/y/ZM_Tasks/", "/x/y/ZM_Tasks/", "/x/y/ZM_Tasks/"},
                             TCase{"/x/y/", "/home/u", "/x/y/ZM_Tasks/", "/x/y/ZM_Tasks/", "/x/y/ZM_Tasks/"},
                             TCase{"relative/y", "/home/u", "/home/u/.local/state/ZM_Tasks/",
                                   "/home/u/.local/share/ZM_Tasks/", "/home/u/.config/ZM_Tasks/"},
                             TCase{"", "/home/u/", "/home/u/.local/state/ZM_Tasks/", "/home/u/.local/share/ZM_Tasks/",
                                   "/home/u/.config/ZM_Tasks/"},
                             TCase{nullptr, "/home/u", "/home/u/.local/state/ZM_Tasks/",
                                   "/home/u/.local/share/ZM_Tasks/", "/home/u/.config/ZM_Tasks/"}}) {
        SCOPED_TRACE(row.State);
        TScopedEnv state("XDG_STATE_HOME", row.Value);
        TScopedEnv data("XDG_DATA_HOME", row.Value);
        TScopedEnv config("XDG_CONFIG_HOME", row.Value);
        TScopedEnv home("HOME", row.Home);
        EXPECT_EQ(UserStateDir("ZM_Tasks"), row.State);
        EXPECT_EQ(UserDataDir("ZM_Tasks"), row.Data);
        EXPECT_EQ(UserConfigDir("ZM_Tasks"), row.Config);
    }
    // Without $HOME the user database names the home folder.
    TScopedEnv state("XDG_STATE_HOME", nullptr);
    TScopedEnv home("HOME", nullptr);
    const std::string dir = UserStateDir("ZM_Tasks");
    // An empty answer is accepted too, because the account running the test may have no home
    // folder on record.
    EXPECT_TRUE(dir.empty() || (dir.front() == '/' && dir.ends_with("/.local/state/ZM_Tasks/"))) << dir;
}

TEST(Directories, ProgramLogDirBesideTheProgramWhereItCanWriteElseInTheStateFolder)
{
    // What lies at the program's place before the call. File puts a regular file where the Logs
    // folder would go, and NoProgramFolder leaves out the bin folder itself.
    enum class TBeside { Nothing, Folder, File, NoProgramFolder };
    struct TCase {
        const char* Name;
        TBeside Beside;
        bool InState;
    };
    for (const TCase& row : {TCase{"a writable program folder", TBeside::Nothing, false},
                             TCase{"a Logs folder already there", TBeside::Folder, false},
                             TCase{"a file named Logs", TBeside::File, true},
                             TCase{"no program folder", TBeside::NoProgramFolder, true}}) {
        SCOPED_TRACE(row.Name);
        TempDir temp;
        TScopedEnv state("XDG_STATE_HOME", (temp / "state").c_str());
        const fs::path bin = temp / "bin";
        if (row.Beside != TBeside::NoProgramFolder) fs::create_directory(bin);
        if (row.Beside == TBeside::Folder) fs::create_directory(bin / "Logs");
        if (row.Beside == TBeside::File) std::ofstream(bin / "Logs") << "x";

        const std::string dir = ProgramLogDir(bin.string() + "/", "ZM_Tasks");
        if (row.InState) {
            EXPECT_EQ(dir, (temp / "state/ZM_Tasks/Logs/").string());
            // The program's own state folder is private to the user.
            EXPECT_EQ(fs::status(temp / "state/ZM_Tasks").permissions() & fs::perms::all, fs::perms::owner_all);
        } else {
            EXPECT_EQ(dir, (bin / "Logs/").string());
            EXPECT_TRUE(fs::is_directory(bin / "Logs"));
            // The state folder is not made in advance: when the log goes beside the program,
            // nothing may appear there.
            EXPECT_FALSE(fs::exists(temp / "state"));
        }
    }
}

TEST(Directories, ProgramLogDirLeavesAReadOnlyProgramFolderAlone)
{
    TempDir temp;
    TScopedEnv state("XDG_STATE_HOME", (temp / "state").c_str());
    fs::create_directory(temp / "bin");
    fs::permissions(temp / "bin", fs::perms::owner_read | fs::perms::owner_exec);
    // The same probe as for ForceDirectoryPath: with rights over the read-only folder, Logs would
    // be made beside the program and the fallback would not be reached.
    if (ForceDirectoryPath((temp / "bin" / "probe").string())) GTEST_SKIP() << "running with rights over every folder";
    EXPECT_EQ(ProgramLogDir((temp / "bin/").string(), "ZM_Tasks"), (temp / "state/ZM_Tasks/Logs/").string());
    EXPECT_FALSE(fs::exists(temp / "bin" / "Logs"));
}

// The menu entry's switch: it is recognised only as it stands, and it makes
// the user's data folder (private, when missing) the current directory, or
// says why it cannot and leaves the current directory as it was.
#include "app/DataHome.h"

#include "ScopedEnv.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

// The match is on a whole parameter, exactly as spelled and at any position: "/DEBUG" may come
// before it, but another case, a single dash or an attached "=x" makes it a different parameter.
TEST(DataHome, SwitchRecognisedOnlyAsItStands)
{
    struct TCase {
        std::vector<std::string> Params;
        bool Given;
    };
    for (const TCase& row : {TCase{{"--data-home"}, true}, TCase{{"/DEBUG", "--data-home"}, true},
                             TCase{{}, false}, TCase{{"--DATA-HOME"}, false}, TCase{{"-data-home"}, false},
                             TCase{{"--data-home=x"}, false}}) {
        // back() on an empty vector is undefined, so the row without parameters gets an empty
        // trace text.
        SCOPED_TRACE(row.Params.empty() ? "" : row.Params.back());
        EXPECT_EQ(HasDataHomeSwitch(row.Params), row.Given);
    }
}

TEST(DataHome, EntersTheDataFolderMakingItPrivateWhenMissing)
{
    struct TCase {
        const char* Name;
        bool Exists;
        fs::perms Mode; // what the folder has afterwards
    };
    for (const TCase& row : {TCase{"missing", false, fs::perms::owner_all},
                             TCase{"there already", true, fs::perms(0755)}}) {
        SCOPED_TRACE(row.Name);
        TempDir dir;
        // Declared after dir and therefore destroyed before it, while the folder still exists.
        ScopedCurrentDir here(dir.path());
        TScopedEnv data("XDG_DATA_HOME", (dir / "data").c_str());
        const fs::path folder = dir / "data/ZM_Tasks";
        if (row.Exists) {
            fs::create_directories(folder);
            // Set explicitly so that the umask has no say. 0755 differs from the 0700 of a new
            // folder, so a call that tightened an existing folder would fail this row.
            fs::permissions(folder, fs::perms(0755));
        }
        std::string entered;
        EXPECT_EQ(EnterDataHome(entered), 0);
        // The reported name ends in a slash, which current_path() does not have.
        EXPECT_EQ(entered, folder.string() + "/");
        EXPECT_EQ(fs::current_path(), folder);
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, row.Mode);
    }
}

TEST(DataHome, AFolderThatCannotBeEnteredIsNamedWithItsReason)
{
    TempDir dir;
    ScopedCurrentDir here(dir.path());
    TScopedEnv data("XDG_DATA_HOME", (dir / "data").c_str());
    fs::create_directory(dir / "data");
    // The temporary stream closes at the end of this statement, leaving a regular file where the
    // folder should be, hence ENOTDIR below.
    std::ofstream(dir / "data/ZM_Tasks") << "a file, not a folder";
    std::string entered;
    const int error = EnterDataHome(entered);
    EXPECT_EQ(error, ENOTDIR);
    EXPECT_EQ(fs::current_path(), dir.path());
    const QString text = DataHomeFailureText(entered, error);
    // The path is filled in on failure too, because the message is built from it.
    EXPECT_TRUE(text.contains(QString::fromStdString((dir / "data/ZM_Tasks/").string()))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromLocal8Bit(std::strerror(error)))) << text.toStdString();
}

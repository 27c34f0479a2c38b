// The log service's file: where it lies, its rotation, a write that fails, a
// file deleted or replaced while the service runs, who may read it, and a
// FIFO in its place.
#include "RotatingLog.h"

#include "Files.h"
#include "TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(RotatingLogTest, FolderUnderTheStateHome)
{
    struct TCase {
        const char* StateHome; // nullptr: unset
        QString Folder;
    };
    const QString fallback = QDir::homePath() + QStringLiteral("/.local/state/ZM_LogSystem");
    const std::vector<TCase> cases = {
        {"/var/tmp/state", QStringLiteral("/var/tmp/state/ZM_LogSystem")},
        {nullptr, fallback},
        {"", fallback},
        {"relative/state", fallback},
    };
    for (const TCase& c : cases) {
        if (c.StateHome) setenv("XDG_STATE_HOME", c.StateHome, 1);
        else unsetenv("XDG_STATE_HOME");
        EXPECT_EQ(LogSystemFolder(), c.Folder) << (c.StateHome ? c.StateHome : "unset");
    }
    EXPECT_EQ(LogSystemFile(), fallback + QStringLiteral("/LogSystem.log"));
}

TEST(RotatingLogTest, RotatesAtItsLimitAndKeepsEveryRecentLine)
{
    TempDir dir;
    const fs::path file = dir / "deep/folder/LogSystem.log";
    constexpr qint64 kLimit = 100;
    TRotatingLog log(QString::fromStdString(file.string()), kLimit);
    std::vector<std::string> written;
    for (int i = 0; i < 40; ++i) {
        written.push_back("line " + std::to_string(i) + " Строка");
        ASSERT_TRUE(log.Append(QString::fromStdString(written.back())));
        ASSERT_LT(fs::file_size(file), static_cast<std::uintmax_t>(kLimit + 40));
    }
    std::vector<std::string> kept = LinesOf(file.string() + ".old");
    ASSERT_FALSE(kept.empty());
    for (const std::string& line : LinesOf(file)) kept.push_back(line);
    ASSERT_LE(kept.size(), written.size());
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), written.end() - static_cast<std::ptrdiff_t>(kept.size())));
}

TEST(RotatingLogTest, WriteThatCannotHappenAnswersFalse)
{
    TempDir dir;
    std::ofstream(dir / "blocker") << "a file where the folder should be";
    TRotatingLog log(QString::fromStdString((dir / "blocker/LogSystem.log").string()));
    EXPECT_FALSE(log.Append(QStringLiteral("lost")));
}

// Another program deleted the file, or put another in its place: the next
// line makes or takes the file at the path, not the one nobody sees.
TEST(RotatingLogTest, DeletedOrReplacedFileIsOpenedAnew)
{
    TempDir dir;
    const fs::path file = dir / "LogSystem.log";
    TRotatingLog log(QString::fromStdString(file.string()));
    ASSERT_TRUE(log.Append(QStringLiteral("first")));

    fs::remove(file);
    ASSERT_TRUE(log.Append(QStringLiteral("after the delete")));
    EXPECT_EQ(LinesOf(file), std::vector<std::string>{"after the delete"});

    WriteBytes(dir / "other", "put in its place\n");
    fs::rename(dir / "other", file);
    ASSERT_TRUE(log.Append(QStringLiteral("after the replace")));
    EXPECT_EQ(LinesOf(file), (std::vector<std::string>{"put in its place", "after the replace"}));
}

// Only the user reads the service's log: folders it makes are 0700, its file
// 0600; a file or a service folder an earlier version left open is closed,
// the folders above it are not the service's and stay as they are.
TEST(RotatingLogTest, FileAndFoldersArePrivate)
{
    TempDir dir;
    constexpr fs::perms kOpenFolder = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec;
    const auto modeOf = [](const fs::path& APath) { return fs::status(APath).permissions() & fs::perms::all; };
    {
        const fs::path file = dir / "state/ZM_LogSystem/LogSystem.log";
        TRotatingLog log(QString::fromStdString(file.string()));
        ASSERT_TRUE(log.Append(QStringLiteral("made")));
        EXPECT_EQ(modeOf(dir / "state"), fs::perms::owner_all);
        EXPECT_EQ(modeOf(dir / "state/ZM_LogSystem"), fs::perms::owner_all);
        EXPECT_EQ(modeOf(file), fs::perms::owner_read | fs::perms::owner_write);
    }
    {
        const fs::path folder = dir / "open/ZM_LogSystem";
        fs::create_directories(folder);
        fs::permissions(dir / "open", kOpenFolder);
        fs::permissions(folder, kOpenFolder);
        WriteBytes(folder / "LogSystem.log", "old line\n");
        fs::permissions(folder / "LogSystem.log", fs::perms::owner_read | fs::perms::owner_write |
                                                      fs::perms::group_read | fs::perms::others_read);
        TRotatingLog log(QString::fromStdString((folder / "LogSystem.log").string()));
        ASSERT_TRUE(log.Append(QStringLiteral("kept")));
        EXPECT_EQ(modeOf(folder), fs::perms::owner_all);
        EXPECT_EQ(modeOf(folder / "LogSystem.log"), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(modeOf(dir / "open"), kOpenFolder);
        EXPECT_EQ(LinesOf(folder / "LogSystem.log"), (std::vector<std::string>{"old line", "kept"}));
    }
}

TEST(RotatingLogTest, FifoInThePlaceOfTheFileIsNotWritten)
{
    TempDir dir;
    const fs::path file = dir / "LogSystem.log";
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    TRotatingLog log(QString::fromStdString(file.string()));
    EXPECT_FALSE(log.Append(QStringLiteral("never blocks")));
}

} // namespace

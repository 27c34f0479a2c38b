// The log service's file: where it lies, its rotation and a write that fails.
#include "RotatingLog.h"

#include "Files.h"
#include "TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <fstream>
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

} // namespace

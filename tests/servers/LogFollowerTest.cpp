// Following the log service's file: its last lines, what is appended, and a
// rotation in between.
#include "LogFollower.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Append mode creates a missing file, which the rotation below relies on. The stream closes within
// the statement, so the text is there for the next Poll.
void Append(const fs::path& AFile, const std::string& AText) { std::ofstream(AFile, std::ios::app) << AText; }

TEST(LogFollowerTest, TailThenWhatFollowsAcrossARotation)
{
    TempDir dir;
    const fs::path file = dir / "LogSystem.log";
    Append(file, "1\n2\n3\n4\n");
    TLogFollower follower(QString::fromStdString(file.string()));
    // Tail also sets where Poll goes on: at the end of the file, so lines already there are not
    // given again.
    EXPECT_EQ(follower.Tail(2), "3\n4\n");
    EXPECT_EQ(follower.Poll(), "");

    Append(file, "5\n");
    EXPECT_EQ(follower.Poll(), "5\n");

    // Written but not yet polled when the file is renamed. The follower must finish the old file
    // before it starts the new one, or this line would be lost.
    Append(file, "6\n");
    fs::rename(file, file.string() + ".old");
    Append(file, "7\n");
    EXPECT_EQ(follower.Poll(), "6\n7\n");
    EXPECT_EQ(follower.Poll(), "");
}

TEST(LogFollowerTest, FileThatAppearsLater)
{
    TempDir dir;
    const fs::path file = dir / "LogSystem.log";
    TLogFollower follower(QString::fromStdString(file.string()));
    // A missing file reads as empty and does not stop the follower from picking it up later.
    EXPECT_EQ(follower.Tail(10), "");
    EXPECT_EQ(follower.Poll(), "");
    Append(file, "first\n");
    EXPECT_EQ(follower.Poll(), "first\n");
}

TEST(LogFollowerTest, TailOfShortFiles)
{
    TempDir dir;
    const fs::path file = dir / "LogSystem.log";
    // A last line without a break counts as a line: two from "a\nb\nc" are b and the unfinished c.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""}, {"only\n", "only\n"}, {"a\nb\n", "a\nb\n"}, {"no break", "no break"}, {"a\nb\nc", "b\nc"}};
    for (const auto& [text, tail] : cases) {
        std::ofstream(file, std::ios::trunc) << text;
        EXPECT_EQ(TLogFollower(QString::fromStdString(file.string())).Tail(2).toStdString(), tail) << text;
    }
}

} // namespace

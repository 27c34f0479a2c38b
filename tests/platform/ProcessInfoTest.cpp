/*
 * Checks what a process can learn about itself: the path of its program file and its parameters.
 * For the hard cases the test program copies itself to a long, non-ASCII path and starts the copy
 * with a filter that picks ReportsItself. That test writes its findings to a file named by an
 * environment variable, and the parent reads them back.
 */
#include "platform/ProcessInfo.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

extern char** environ;

namespace {

constexpr const char* kReportEnv = "ZM_PROCESS_INFO_REPORT";

// Runs AProgram with AArgs and the report variable set; true when it ended well.
bool RunReporting(const std::string& AProgram, std::vector<std::string> AArgs, const std::string& AReport)
{
    // Holds pointers into AProgram and AArgs, so neither may change before the spawn; the null at
    // the end closes the list.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(AProgram.c_str()));
    for (std::string& arg : AArgs) argv.push_back(arg.data());
    argv.push_back(nullptr);
    setenv(kReportEnv, AReport.c_str(), 1);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, AProgram.c_str(), nullptr, nullptr, argv.data(), environ);
    // The child has its own copy of the environment by now. Left set, the variable would make
    // ReportsItself run in the parent too.
    unsetenv(kReportEnv);
    int status = 0;
    return spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

TEST(ProcessInfo, ProgramFilePathIsThisProgram)
{
    const std::string path = ProgramFilePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    EXPECT_TRUE(fs::equivalent(path, "/proc/self/exe"));
    EXPECT_EQ(fs::path(path).filename(), "platform_ProcessInfoTest");
}

// The child's side of the next test: writes what it learnt about itself.
TEST(ProcessInfo, ReportsItself)
{
    const char* report = std::getenv(kReportEnv);
    if (!report) GTEST_SKIP() << "only run as the child of LongPathAndOddParameters";
    std::ofstream out(report, std::ios::binary);
    out << ProgramFilePath() << '\n';
    // The brackets keep an empty parameter visible, as [].
    for (const std::string& param : CommandLineParams()) out << '[' << param << ']';
}

TEST(ProcessInfo, LongPathAndOddParameters)
{
    TempDir temp;
    fs::path folder = temp.path();
    // Twelve levels of 41 bytes with their slashes make 492, and "/Программа" adds 19 in UTF-8, so
    // the path passes 500 whatever the temporary folder is called.
    for (int level = 0; level < 12; ++level) folder /= std::string(40, static_cast<char>('a' + level));
    fs::create_directories(folder);
    const fs::path copy = folder / "Программа";
    fs::copy_file(ProgramFilePath(), copy);
    fs::permissions(copy, fs::perms::owner_all);
    ASSERT_GT(copy.string().size(), 500u); // longer than the first read buffer

    const std::string report = (temp / "report.txt").string();
    ASSERT_TRUE(RunReporting(copy.string(), {"--gtest_filter=ProcessInfo.ReportsItself", "", "two words", "/DEBUG"},
                             report));
    std::ifstream in(report, std::ios::binary);
    std::string path, params;
    std::getline(in, path);
    std::getline(in, params);
    EXPECT_EQ(path, copy.string());
    // The filter is expected as well, though gtest takes its own flags out of argv when it starts.
    EXPECT_EQ(params, "[--gtest_filter=ProcessInfo.ReportsItself][][two words][/DEBUG]");
}

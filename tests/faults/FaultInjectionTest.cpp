// Every file call a session makes under its task folder and its emergency
// copy's folder may fail, and the promise still holds. For each situation a
// clean run counts the calls; then, for every N, the N-th fails with EIO,
// ENOSPC or EDQUOT, a write or read is cut short, or the process is killed at
// it, and each such run (a point) is checked: the task file is byte for byte
// the old or the new one, every record is in it, a kept copy or the emergency
// copy, the exit code and the log tell the truth, the data is flushed before
// each rename and the folder after it, nothing hangs, and the next start
// recovers and leaves no temporary file.
#include "platform/AnsiText.h"

#include "FaultRun.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace faults;

const std::string kRecords = "\r\nn1\r\nfirst task\r\nc1\r\n14.12.2026 07:21:11\r\n14.12.2026 08:21:11\r\n"
                             "\r\nn2\r\nsecond task\r\nc2\r\n15.12.2026 09:30:00\r\n16.12.2026 10:00:00\r\n";
const std::string kClean = "2\r\n" + kRecords;
const std::string kDamaged = "1\r\n" + kRecords; // a count too small: read by its records, written repaired

struct TSituation {
    const char* Name;
    std::string TaskFile;
    TRunSetup Setup;
    std::vector<std::string> Titles; // the records of the file the session starts with
    bool Adds = false;               // the session adds "added by the script"
    bool Sticky = false;             // the disk stays broken from the N-th call on
};

const std::vector<TSituation>& Situations()
{
    static const std::vector<TSituation> situations = {
        {"DamagedFileRepaired", kDamaged, {.Script = "repair"}, {"first task", "second task"}},
        {"CleanExitSave", kClean, {.Script = "exit"}, {"first task", "second task"}},
        {"NoHardLinks", kDamaged, {.Script = "repair", .NoLinks = true}, {"first task", "second task"}},
        {"CommandSavedOnTheWriter", kClean, {.Script = "add"}, {"first task", "second task"}, true},
        {"DiskStaysBroken", kClean, {.Script = "add"}, {"first task", "second task"}, true, true},
        {"ReplacedByAnotherProgram", kClean, {.Script = "replace"}, {"first task", "second task"}, true},
        {"NoFolderForTheEmergencyCopy", kClean, {.Script = "add", .NoStateFolder = true},
         {"first task", "second task"}, true},
    };
    return situations;
}

// As the log writes it.
std::string Ansi(std::u16string_view AText)
{
    SetAnsiCodePage("WINDOWS-1251");
    return WideToAnsi(AText);
}

const std::string kToEmergency = Ansi(u"Задания записаны в аварийную копию");
const std::string kBackInFile = Ansi(u"Задания записаны в файл заданий");
const std::string kEmergencyFailed = Ansi(u"Аварийная копия заданий");
const std::string kNotRead = Ansi(u"не прочитан и не будет изменён");

std::vector<fs::path> FilesIn(const fs::path& AFolder)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(AFolder, error)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Everything a record may survive in: the task file, its kept copies, the
// emergency copies.
std::string AllKeptBytes(const TRunFolder& AFolder)
{
    std::string all;
    for (const fs::path& file : FilesIn(AFolder.Root() / "DataBase"))
        if (file.filename().string().starts_with("tasks.txt") && !file.filename().string().ends_with(".lock"))
            all += ReadBytes(file);
    for (const fs::path& file : FilesIn(AFolder.StateFolder())) all += ReadBytes(file);
    return all;
}

std::vector<std::string> Temporaries(const TRunFolder& AFolder)
{
    std::vector<std::string> found;
    for (const fs::path& folder : {AFolder.Root() / "DataBase", AFolder.StateFolder()})
        for (const fs::path& file : FilesIn(folder))
            if (file.filename().string().find(".tmp") != std::string::npos) found.push_back(file.string());
    return found;
}

// What the clean run of a situation left: the bytes a point may leave.
struct TReference {
    std::vector<TCall> Calls;
    std::string New;                    // the task file after the session
    std::vector<std::string> Versions;  // every task file a point may leave
};

std::size_t LastOf(const std::string& AText, const std::string& APart)
{
    const std::size_t at = AText.rfind(APart);
    return at == std::string::npos ? 0 : at + 1;
}

// The records a point must keep: those on disk when it ended (the file's, or
// the other program's once it replaced the file, which takes the old ones
// with it), and the session's list when the exit code says it was written.
std::vector<std::string> MustSurvive(const TRunFolder& AFolder, const TSituation& ASituation, const TRunResult& ARun,
                                     const std::string& ALog)
{
    const bool replaced = fs::exists(AFolder.Root() / "replaced");
    const bool loaded = ALog.find(kNotRead) == std::string::npos;
    const bool written = ARun.Exited() && (ARun.Code() == 0 || ARun.Code() == 2);
    std::vector<std::string> titles;
    if (!replaced || (written && loaded)) titles = ASituation.Titles;
    if (replaced) titles.emplace_back("another program");
    if (ASituation.Adds && written) titles.emplace_back("added by the script");
    return titles;
}

// What is wrong with one point, "" when nothing.
std::string CheckPoint(TRunFolder& AFolder, const TSituation& ASituation, const TReference& AReference,
                       const TFaultPlan& APlan)
{
    AFolder.Begin(ASituation.TaskFile);
    const TRunResult run = AFolder.Run(ASituation.Setup, APlan);
    if (run.TimedOut) return "hangs";
    if (APlan.Kind == "kill" ? !run.Killed() && !run.Exited() : !run.Exited())
        return "ended by signal " + std::to_string(WTERMSIG(run.Status));
    if (const std::string order = DurableOrderFault(run.Trace, run.Exited()); !order.empty()) return order;
    const std::string file = ReadBytes(AFolder.TaskFile());
    const auto& versions = AReference.Versions;
    if (std::find(versions.begin(), versions.end(), file) == versions.end()) return "task file neither old nor new";

    const std::string log = AFolder.Log();
    const int code = run.Code();
    const std::string kept = AllKeptBytes(AFolder);
    const std::vector<std::string> titles = MustSurvive(AFolder, ASituation, run, log);
    for (const std::string& title : titles)
        if (kept.find("\r\n" + title + "\r\n") == std::string::npos) return "record lost: " + title;
    if (run.Exited()) {
        const std::vector<fs::path> copies = FilesIn(AFolder.StateFolder());
        // The session's list: all of it, or only what it added when the file could not be read.
        const bool loaded = log.find(kNotRead) == std::string::npos;
        const bool copyWritten = std::any_of(copies.begin(), copies.end(), [&](const fs::path& ACopy) {
            const std::string copy = ReadBytes(ACopy);
            return loaded ? copy == AReference.New : copy.find("\r\nadded by the script\r\n") != std::string::npos;
        });
        switch (code) {
        case 0:
            if (file != AReference.New && log.find(kNotRead) == std::string::npos)
                return "exit code 0 but the task file is not the session's";
            if (LastOf(log, kToEmergency) > LastOf(log, kBackInFile))
                return "exit code 0 but the log's last word is the emergency copy";
            break;
        case 2:
            if (!copyWritten) return "exit code 2 but no emergency copy holds the tasks";
            if (LastOf(log, kToEmergency) < LastOf(log, kBackInFile) || !LastOf(log, kToEmergency))
                return "exit code 2 but the log does not end at the emergency copy";
            break;
        case 3:
            if (!LastOf(log, kEmergencyFailed)) return "exit code 3 but the log does not say the copy failed";
            break;
        case 1:
            if (file != ASituation.TaskFile) return "the start failed, yet the task file changed";
            break;
        default: return "exit code " + std::to_string(code);
        }
    }

    // The next start recovers.
    const TRunResult next = AFolder.Run({.Script = "exit", .NoStateFolder = ASituation.Setup.NoStateFolder}, {});
    if (next.TimedOut || next.Code() != 0) return "the next start ends with " + std::to_string(next.Status);
    if (const std::string order = DurableOrderFault(next.Trace, true); !order.empty()) return "next start: " + order;
    if (const auto left = Temporaries(AFolder); !left.empty()) return "temporary file left: " + left.front();
    const std::string after = AllKeptBytes(AFolder);
    for (const std::string& title : titles)
        if (after.find("\r\n" + title + "\r\n") == std::string::npos) return "record lost at the next start: " + title;
    return {};
}

// The kinds that strike a call of this name.
std::vector<std::string> KindsFor(const TCall& ACall, bool ASticky)
{
    const std::string& name = ACall.Name;
    const bool writes = name == "open" || name == "write" || name == "fsync" || name == "fdatasync" ||
                        name == "close" || name == "rename" || name == "link" || name == "mkdir" ||
                        name == "ftruncate";
    std::vector<std::string> kinds = {"eio"};
    if (writes) kinds.insert(kinds.end(), {"enospc", "edquot"});
    if (ASticky) return kinds;
    if ((name == "write" || name == "read") && ACall.Bytes > 1) kinds.emplace_back("short");
    kinds.emplace_back("kill");
    return kinds;
}

// The order check itself: a rename of bytes never flushed, or a folder not
// flushed after a rename, is found.
TEST(DurableOrderTest, FindsUnflushedBytesAndFolders)
{
    const std::string written = "d open 5 0 7 /f/DataBase/tasks.txt.tmp1-0\n";
    const std::string synced = "d sync 0 0 7 /f/DataBase/tasks.txt.tmp1-0\n";
    const std::string renamed = "d rename 0 0 7 /f/DataBase/tasks.txt /f/DataBase/tasks.txt.tmp1-0\n";
    const std::string folder = "d syncdir 0 0 3 /f/DataBase/\n";
    const std::string linked = "d link 0 0 9 /f/DataBase/tasks.txt.conflict-1\n";
    EXPECT_EQ(DurableOrderFault(written + synced + renamed + folder, true), "");
    EXPECT_EQ(DurableOrderFault(linked + folder, true), "");
    EXPECT_NE(DurableOrderFault(written + renamed + folder, true), "");
    EXPECT_NE(DurableOrderFault(written + renamed + synced + folder, true), "");
    EXPECT_NE(DurableOrderFault(written + synced + renamed, true), "");
    EXPECT_NE(DurableOrderFault(written + synced + folder + renamed, true), "");
    EXPECT_NE(DurableOrderFault(linked, true), "");
    EXPECT_EQ(DurableOrderFault(written + synced + renamed, false), ""); // killed before it could flush
}

// GoogleTest names a point's situation by its name, not by its bytes.
void PrintTo(const TSituation& ASituation, std::ostream* AOut) { *AOut << ASituation.Name; }

class FaultInjectionTest : public ::testing::TestWithParam<TSituation> {};

TEST_P(FaultInjectionTest, EveryPointHolds)
{
    const TSituation& situation = GetParam();
    const auto started = std::chrono::steady_clock::now();
    TempDir dir;
    TRunFolder reference(dir / "reference");
    reference.Begin(situation.TaskFile);
    const TRunResult clean = reference.Run(situation.Setup, {});
    ASSERT_FALSE(clean.TimedOut);
    ASSERT_EQ(clean.Code(), 0) << reference.Log();
    ASSERT_EQ(DurableOrderFault(clean.Trace, true), "");
    TReference expected{CallsOf(clean.Trace), ReadBytes(reference.TaskFile()), {}};
    expected.Versions = {situation.TaskFile, expected.New};
    for (const fs::path& file : FilesIn(reference.Root() / "DataBase"))
        if (file.filename().string().find(".conflict-") != std::string::npos) expected.Versions.push_back(ReadBytes(file));
    ASSERT_FALSE(expected.Calls.empty());

    std::vector<TFaultPlan> plans;
    for (const TCall& call : expected.Calls)
        for (const std::string& kind : KindsFor(call, situation.Sticky))
            plans.push_back({.Kind = kind, .At = call.Number, .Sticky = situation.Sticky});

    std::atomic<std::size_t> next{0};
    std::mutex lock;
    std::vector<std::string> failures;
    std::map<std::string, int> perKind;
    // Made before any worker starts: a child forked meanwhile would hold a
    // copy open for writing, and its program could not be started.
    std::vector<TRunFolder> folders;
    for (int worker = 0; worker < 2; ++worker) folders.emplace_back(dir / ("worker" + std::to_string(worker)));
    const auto work = [&](int AWorker) {
        TRunFolder& folder = folders[static_cast<std::size_t>(AWorker)];
        for (std::size_t i; (i = next++) < plans.size();) {
            const TFaultPlan& plan = plans[i];
            const std::string fault = CheckPoint(folder, situation, expected, plan);
            const std::lock_guard guard(lock);
            ++perKind[plan.Kind];
            const TCall& call = expected.Calls[static_cast<std::size_t>(plan.At - 1)];
            if (!fault.empty())
                failures.push_back(plan.Kind + " at call " + std::to_string(plan.At) + " (" + call.Name + " " +
                                   fs::relative(call.Path, reference.Root()).string() + "): " + fault);
        }
    };
    std::vector<std::thread> workers;
    for (int worker = 0; worker < 2; ++worker) workers.emplace_back(work, worker);
    for (std::thread& worker : workers) worker.join();

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%s: %zu calls, %zu points (", situation.Name, expected.Calls.size(), plans.size());
    for (const auto& [kind, count] : perKind) std::printf(" %s %d", kind.c_str(), count);
    std::printf(" ), %zu held, %.1f s\n", plans.size() - failures.size(), seconds);
    for (const std::string& failure : failures) ADD_FAILURE() << failure;
}

INSTANTIATE_TEST_SUITE_P(Situations, FaultInjectionTest, ::testing::ValuesIn(Situations()),
                         [](const ::testing::TestParamInfo<TSituation>& AInfo) { return AInfo.param.Name; });

} // namespace

#pragma once
// One run of the program (the fault driver) under the fault shim, in a folder
// of its own: the plan of the fault, what the run left, and the checks every
// run must pass (the order of the durable steps in its trace).
#include "ChildEnvironment.h"
#include "Files.h"
#include "NoSessionBus.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef ZM_FAULT_SHIM
#error "ZM_FAULT_SHIM must name the fault shim library"
#endif
#ifndef ZM_FAULT_DRIVER
#error "ZM_FAULT_DRIVER must name the fault driver program"
#endif

namespace faults {

namespace fs = std::filesystem;

// Bound for one run; a run that takes longer hangs.
inline constexpr std::chrono::seconds kRunPatience{30};

struct TFaultPlan {
    std::string Kind{}; // eio, enospc, edquot, short, kill; empty: none
    long At = 0;       // the counted call struck, from 1
    bool Sticky = false;
    std::string Only{}; // only calls of this name count
};

struct TRunSetup {
    std::string Script = "exit";
    bool NoLinks = false;
    bool NoStateFolder = false; // the emergency copy's folder cannot be made
};

struct TRunResult {
    bool TimedOut = false;
    int Status = 0;
    std::string Trace;
    bool Killed() const { return WIFSIGNALED(Status) && WTERMSIG(Status) == SIGKILL; }
    bool Exited() const { return WIFEXITED(Status); }
    int Code() const { return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1; }
};

// Where runs happen: a copy of the driver named as the program (its log lies
// beside it, named after it), and a
// folder per run with its DataBase, state and config folders.
class TRunFolder {
public:
    explicit TRunFolder(fs::path AWorker) : FWorker(std::move(AWorker))
    {
        fs::create_directories(FWorker / "bin");
        fs::copy_file(ZM_FAULT_DRIVER, FWorker / "bin/ZM_Tasks", fs::copy_options::overwrite_existing);
    }

    // A fresh folder for the next run, ATaskFile in its DataBase.
    void Begin(const std::string& ATaskFile)
    {
        fs::remove_all(FWorker / "run");
        FRoot = FWorker / "run";
        fs::create_directories(FRoot / "DataBase");
        fs::create_directories(FRoot / "home");
        fs::create_directories(FRoot / "runtime");
        fs::permissions(FRoot / "runtime", fs::perms::owner_all);
        WriteBytes(TaskFile(), ATaskFile);
    }

    const fs::path& Root() const { return FRoot; }
    fs::path TaskFile() const { return FRoot / "DataBase/tasks.txt"; }
    fs::path StateFolder() const { return FRoot / "state/ZM_Tasks"; }
    std::string Log() const { return ReadBytes(FWorker / "bin/Logs/ZM_Tasks.log"); }

    // Runs the driver with APlan; a run past kRunPatience is killed.
    TRunResult Run(const TRunSetup& ASetup, const TFaultPlan& APlan) const
    {
        const fs::path trace = FRoot / "trace";
        fs::remove(trace);
        fs::remove_all(FWorker / "bin/Logs");
        if (ASetup.NoStateFolder && !fs::exists(FRoot / "state")) WriteBytes(FRoot / "state", "not a folder");
        std::vector<std::string> added = {
            "QT_QPA_PLATFORM=offscreen", "LC_ALL=C.UTF-8", "ZM_ANSI_CODEPAGE=WINDOWS-1251",
            std::string("DBUS_SESSION_BUS_ADDRESS=") + kNoSessionBusAddress, "HOME=" + (FRoot / "home").string(),
            "XDG_CONFIG_HOME=" + (FRoot / "home/config").string(), "XDG_STATE_HOME=" + (FRoot / "state").string(),
            "XDG_RUNTIME_DIR=" + (FRoot / "runtime").string(), "ASAN_OPTIONS=verify_asan_link_order=0",
            std::string("LD_PRELOAD=") + ZM_FAULT_SHIM,
            "ZM_FAULT_ROOTS=" + (FRoot / "DataBase").string() + ":" + (FRoot / "state").string(),
            "ZM_FAULT_TRACE=" + trace.string(), "ZM_FAULT_SCRIPT=" + ASetup.Script};
        if (!APlan.Kind.empty()) {
            added.push_back("ZM_FAULT_KIND=" + APlan.Kind);
            added.push_back("ZM_FAULT_AT=" + std::to_string(APlan.At));
        }
        if (APlan.Sticky) added.emplace_back("ZM_FAULT_STICKY=1");
        if (!APlan.Only.empty()) added.push_back("ZM_FAULT_ONLY=" + APlan.Only);
        if (ASetup.NoLinks) added.emplace_back("ZM_FAULT_NO_LINKS=1");
        std::vector<std::string> environment =
            EnvironmentWithout({"DISPLAY=", "WAYLAND_DISPLAY=", "DBUS_SESSION_BUS_ADDRESS=", "QT_QPA_PLATFORM=", "LC_ALL=",
                                "ZM_ANSI_CODEPAGE=", "HOME=", "XDG_", "LD_PRELOAD=", "ASAN_OPTIONS=", "ZM_FAULT_"},
                               added);
        std::vector<std::string> arguments = {(FWorker / "bin/ZM_Tasks").string()};
        const std::vector<char*> argv = NullEnded(arguments);
        const std::vector<char*> envp = NullEnded(environment);
        TRunResult result;
        const pid_t child = ::fork();
        if (child == 0) {
            if (::chdir(FRoot.c_str()) == 0) ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + kRunPatience;
        while (::waitpid(child, &result.Status, WNOHANG) != child) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &result.Status, 0);
                result.TimedOut = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        result.Trace = ReadBytes(trace);
        return result;
    }

private:
    fs::path FWorker;
    fs::path FRoot;
};

// One counted call of a trace.
struct TCall {
    long Number = 0;
    std::string Name;
    std::size_t Bytes = 0;
    std::string Path;
};

inline std::vector<TCall> CallsOf(const std::string& ATrace)
{
    std::vector<TCall> calls;
    std::istringstream lines(ATrace);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("c ")) continue;
        std::istringstream fields(line.substr(2));
        TCall& call = calls.emplace_back();
        fields >> call.Number >> call.Name >> call.Bytes >> call.Path;
    }
    return calls;
}

inline std::string FolderOf(const std::string& APath)
{
    const std::size_t slash = APath.rfind('/');
    return slash == std::string::npos ? std::string() : APath.substr(0, slash);
}

// What is wrong with the order of the durable steps in ATrace, "" when
// nothing: each name a rename or a link made under the folders must name
// bytes already flushed (a file synced, or a second name of one that was
// there), and when the run ended by itself the folder of each lasting name
// (no temporary one) must be flushed after it, or at least tried.
inline std::string DurableOrderFault(const std::string& ATrace, bool AEndedByItself)
{
    std::set<unsigned long> flushed;
    struct TPending {
        std::string Name;
        std::string Folder;
    };
    std::vector<TPending> pending;
    std::istringstream lines(ATrace);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("d ")) continue;
        std::istringstream fields(line.substr(2));
        std::string step, path, from;
        long result = 0;
        int error = 0;
        unsigned long inode = 0;
        fields >> step >> result >> error >> inode >> path >> from;
        if (step == "sync" && result == 0) flushed.insert(inode);
        // A temporary name need not survive a power cut; what it becomes must.
        const bool lasting = path.find(".tmp") == std::string::npos;
        if (step == "link" && result == 0) {
            flushed.insert(inode);
            if (lasting) pending.push_back({path, FolderOf(path)});
        }
        if (step == "rename" && result == 0) {
            if (!flushed.contains(inode)) return "renamed before its bytes were flushed: " + from + " -> " + path;
            if (lasting) pending.push_back({path, FolderOf(path)});
        }
        if (step == "syncdir") {
            while (path.size() > 1 && path.back() == '/') path.pop_back();
            std::erase_if(pending, [&](const TPending& AName) { return AName.Folder == path; });
        }
    }
    if (AEndedByItself && !pending.empty()) return "folder not flushed after " + pending.front().Name;
    return {};
}

} // namespace faults

#pragma once
// A program started for an end-to-end test: in a folder of the test's
// choosing, offscreen, without the user's display or session bus (or on a
// private bus of the test's), in a C locale and the program's code page, so a
// run is the same on every machine. A program still running at the end is
// killed.
#include "ChildEnvironment.h"
#include "Files.h"
#include "NoSessionBus.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Bound for a program that hangs; no test measures its speed.
inline constexpr std::chrono::seconds kProgramPatience{60};

// Polls ACondition every 10 ms until it holds or kProgramPatience has passed.
template <class F>
bool WaitUntil(F ACondition)
{
    using namespace std::chrono_literals;
    for (const auto deadline = std::chrono::steady_clock::now() + kProgramPatience;
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(10ms))
        if (ACondition()) return true;
    return ACondition();
}

struct TProgramRunOptions {
    std::vector<std::string> Params{};      // after the program path
    std::vector<std::string> Environment{}; // "NAME=value", added to the test's own
    std::string BusAddress = kNoSessionBusAddress;
    bool AsNobody = false; // as root: run as nobody, so file modes hold
};

class TProgramRun {
public:
    TProgramRun(const std::filesystem::path& AProgram, const std::filesystem::path& AFolder,
                std::vector<std::string> AParams = {})
        : TProgramRun(AProgram, AFolder, TProgramRunOptions{.Params = std::move(AParams)})
    {
    }
    TProgramRun(const std::filesystem::path& AProgram, const std::filesystem::path& AFolder,
                TProgramRunOptions AOptions)
    {
        std::vector<std::string> environment = Environment(AOptions);
        const std::vector<char*> envp = NullEnded(environment);
        AOptions.Params.insert(AOptions.Params.begin(), AProgram.string());
        const std::vector<char*> argv = NullEnded(AOptions.Params);
        const bool dropRoot = AOptions.AsNobody && RunningAsRoot();
        const std::pair<uid_t, gid_t> nobody = dropRoot ? NobodyIds() : std::pair<uid_t, gid_t>{};
        FPid = ::fork();
        if (FPid == 0) {
            if (dropRoot && !BecomeUser(nobody)) ::_exit(126);
            if (::chdir(AFolder.c_str()) == 0) ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
    }
    ~TProgramRun()
    {
        if (FPid > 0 && !Ended()) Kill(SIGKILL);
    }
    TProgramRun(const TProgramRun&) = delete;
    TProgramRun& operator=(const TProgramRun&) = delete;

    pid_t Pid() const { return FPid; }

    bool Ended()
    {
        if (!FEnded && ::waitpid(FPid, &FStatus, WNOHANG) == FPid) FEnded = true;
        return FEnded;
    }
    // The wait status once the program ended, or -1 when it did not.
    int WaitEnd() { return WaitUntil([this] { return Ended(); }) ? FStatus : -1; }
    // Sends ASignal and, for SIGKILL, waits until the process is gone.
    void Kill(int ASignal)
    {
        ::kill(FPid, ASignal);
        if (ASignal == SIGKILL && !FEnded && ::waitpid(FPid, &FStatus, 0) == FPid) FEnded = true;
    }
    // True once the program handles ASignal itself (its SigCgt mask): from
    // then on the signal closes it the normal way. False when it ended first.
    bool WaitHandles(int ASignal)
    {
        return WaitUntil([this, ASignal] {
                   std::ifstream status("/proc/" + std::to_string(FPid) + "/status");
                   for (std::string line; std::getline(status, line);)
                       if (line.rfind("SigCgt:", 0) == 0)
                           return ((std::stoull(line.substr(7), nullptr, 16) >> (ASignal - 1)) & 1u) != 0;
                   return Ended();
               }) &&
               !Ended();
    }

private:
    static std::vector<std::string> Environment(const TProgramRunOptions& AOptions)
    {
        std::vector<std::string> added = {"QT_QPA_PLATFORM=offscreen", "LC_ALL=C.UTF-8", "ZM_ANSI_CODEPAGE=WINDOWS-1251",
                                          "DBUS_SESSION_BUS_ADDRESS=" + AOptions.BusAddress};
        added.insert(added.end(), AOptions.Environment.begin(), AOptions.Environment.end());
        return EnvironmentWithout({"DISPLAY=", "WAYLAND_DISPLAY=", "DBUS_SESSION_BUS_ADDRESS=", "QT_QPA_PLATFORM=",
                                   "LC_ALL=", "ZM_ANSI_CODEPAGE="},
                                  added);
    }

    pid_t FPid = -1;
    bool FEnded = false;
    int FStatus = 0;
};

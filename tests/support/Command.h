#pragma once
// Other programs that a test runs: to their end, with what they wrote
// (standard output and error together), or in the background while the test
// goes on. Each gets the test's environment with the changes asked for; a
// test running as root can run one as the user nobody, to meet the file
// permissions an ordinary user meets. A program still running when its
// object goes is ended, and one started in the background dies with the test.
#include "ChildEnvironment.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

// Bound for a program that hangs; no test measures its speed.
inline constexpr std::chrono::seconds kCommandPatience{300};

struct TCommandOptions {
    // Each entry sets the variable, or removes it when it has no value.
    std::vector<std::pair<std::string, std::optional<std::string>>> Env;
    std::filesystem::path Folder; // the current directory; the test's own when empty
    bool AsNobody = false;        // only when the test runs as root
};

inline bool IsOnPath(const std::string& AProgram)
{
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    for (std::size_t start = 0; start <= rest.size();) {
        const std::size_t end = std::min(rest.find(':', start), rest.size());
        const std::filesystem::path candidate = std::filesystem::path(rest.substr(start, end - start)) / AProgram;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

class TBackgroundCommand {
public:
    TBackgroundCommand(std::vector<std::string> AArgv, const TCommandOptions& AOptions = {})
    {
        std::vector<std::string> environment = Environment(AOptions);
        std::vector<char*> envp = NullEnded(environment);
        std::vector<char*> argv = NullEnded(AArgv);
        const bool dropRoot = AOptions.AsNobody && RunningAsRoot();
        const std::pair<uid_t, gid_t> nobody = dropRoot ? NobodyIds() : std::pair<uid_t, gid_t>{};
        FILE* output = std::tmpfile();
        if (!output) throw std::runtime_error("no temporary file for a command's output");
        FOutput = output;
        const int outputFd = ::fileno(output);
        const std::string folder = AOptions.Folder.string();
        const pid_t parent = ::getpid();
        FPid = ::fork();
        if (FPid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL); // a test that dies leaves nothing running
            if (::getppid() != parent) ::_exit(127);
            ::dup2(outputFd, STDOUT_FILENO);
            ::dup2(outputFd, STDERR_FILENO);
            if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(126);
            if (dropRoot && !BecomeUser(nobody)) ::_exit(125);
            ::execvpe(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        if (FPid < 0) throw std::runtime_error("fork failed");
    }
    ~TBackgroundCommand()
    {
        if (FPid > 0 && !Ended()) {
            ::kill(FPid, SIGTERM);
            if (WaitEnd(std::chrono::seconds(10)) == -1) {
                ::kill(FPid, SIGKILL);
                ::waitpid(FPid, &FStatus, 0);
            }
        }
        if (FOutput) std::fclose(FOutput);
    }
    TBackgroundCommand(const TBackgroundCommand&) = delete;
    TBackgroundCommand& operator=(const TBackgroundCommand&) = delete;

    pid_t Pid() const { return FPid; }
    bool Ended()
    {
        if (!FEnded && ::waitpid(FPid, &FStatus, WNOHANG) == FPid) FEnded = true;
        return FEnded;
    }
    // The wait status once it ended, or -1 when it did not within APatience.
    int WaitEnd(std::chrono::seconds APatience = kCommandPatience)
    {
        using namespace std::chrono_literals;
        for (const auto deadline = std::chrono::steady_clock::now() + APatience;
             !Ended() && std::chrono::steady_clock::now() < deadline;)
            std::this_thread::sleep_for(10ms);
        return Ended() ? FStatus : -1;
    }
    // What it wrote so far.
    std::string Output() const
    {
        std::string text;
        char buffer[4096];
        for (off_t offset = 0;;) {
            const ssize_t count = ::pread(::fileno(FOutput), buffer, sizeof buffer, offset);
            if (count <= 0) return text;
            text.append(buffer, static_cast<std::size_t>(count));
            offset += count;
        }
    }

private:
    static std::vector<std::string> Environment(const TCommandOptions& AOptions)
    {
        std::vector<std::string> dropped, added;
        for (const auto& [name, value] : AOptions.Env) {
            dropped.push_back(name + "=");
            if (value) added.push_back(name + "=" + *value);
        }
        return EnvironmentWithout(dropped, added);
    }

    pid_t FPid = -1;
    bool FEnded = false;
    int FStatus = 0;
    FILE* FOutput = nullptr;
};

struct TCommandResult {
    int Status = -1; // the wait status; -1 when the program did not end in time
    std::string Output;
    bool Succeeded() const { return Status == 0; }
};

// Runs AArgv to its end (killed after APatience).
inline TCommandResult RunCommand(std::vector<std::string> AArgv, const TCommandOptions& AOptions = {},
                                 std::chrono::seconds APatience = kCommandPatience)
{
    TBackgroundCommand command(std::move(AArgv), AOptions);
    const int status = command.WaitEnd(APatience);
    return {status, command.Output()};
}

#pragma once
// Runs a piece of a test in a forked child that an alarm ends, so a call that
// blocks fails the test instead of hanging it, and a process-wide effect (what
// a program writes to standard error, what it does at exit) is seen whole.
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

struct TAsideRun {
    int Code = -1;      // what the piece answered; -1 when a signal (the alarm) ended it
    std::string Errors; // what it wrote to standard error
};

// The child ends through exit(3), so what the process does at exit runs too.
inline TAsideRun RunAside(const std::function<int()>& APiece, unsigned ASeconds = 10)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(ASeconds);
        ::dup2(pipeEnds[1], STDERR_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        std::exit(APiece());
    }
    ::close(pipeEnds[1]);
    TAsideRun run;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) run.Errors.append(buffer, got);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status)) run.Code = WEXITSTATUS(status);
    return run;
}

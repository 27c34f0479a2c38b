#include "platform/SwallowedErrorReport.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <poll.h>
#include <unistd.h>

namespace {

std::int64_t MonotonicMs() noexcept
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Only when standard error takes the line at once: the caller may be the
// window's thread, and a reader that stopped must not stop it.
bool WriteToStandardErrorNow(std::string_view ALine) noexcept
{
    pollfd out{STDERR_FILENO, POLLOUT, 0};
    if (::poll(&out, 1, 0) != 1 || (out.revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
    return ::write(STDERR_FILENO, ALine.data(), ALine.size()) == static_cast<ssize_t>(ALine.size());
}

constinit TSwallowedErrorReport GProcessReport{&MonotonicMs, &WriteToStandardErrorNow};

void FlushProcessReport()
{
    GProcessReport.Flush();
}

[[maybe_unused]] const int GFlushAtExit = std::atexit(&FlushProcessReport);

} // namespace

void TSwallowedErrorReport::Swallowed(const char* AWhat) noexcept
{
    FUntold.fetch_add(1, std::memory_order_relaxed);
    const std::int64_t now = FClock();
    std::int64_t next = FNextLine.load(std::memory_order_relaxed);
    // One thread wins the second's line; the others' errors are in its count.
    if (now < next || !FNextLine.compare_exchange_strong(next, now + kIntervalMs)) return;
    Tell(FUntold.exchange(0), AWhat);
}

void TSwallowedErrorReport::Flush() noexcept
{
    if (const std::uint64_t count = FUntold.exchange(0)) Tell(count, nullptr);
}

void TSwallowedErrorReport::Tell(std::uint64_t ACount, const char* AWhat) noexcept
{
    if (ACount == 0) return;
    const int savedErrno = errno; // the guarded code may still look at it
    char line[512];
    const char* program = program_invocation_short_name;
    const auto count = static_cast<unsigned long long>(ACount);
    const char* errors = ACount == 1 ? "error" : "errors";
    int length = AWhat ? std::snprintf(line, sizeof line, "%s: %llu %s swallowed since the last report, the last: %s\n",
                                       program, count, errors, AWhat)
                       : std::snprintf(line, sizeof line, "%s: %llu %s swallowed since the last report\n", program,
                                       count, errors);
    if (length < 0) length = 0;
    if (static_cast<std::size_t>(length) >= sizeof line) { // a long text is cut, the line still ends
        length = sizeof line - 1;
        line[length - 1] = '\n';
    }
    if (!FWriter(std::string_view(line, static_cast<std::size_t>(length))))
        FUntold.fetch_add(ACount, std::memory_order_relaxed);
    errno = savedErrno;
}

TSwallowedErrorReport& ProcessSwallowedErrorReport() noexcept
{
    return GProcessReport;
}

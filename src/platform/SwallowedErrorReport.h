#pragma once
// What the never-raise guard swallows is not lost in silence: with no sink of
// a test's set, each error is counted here and told on standard error, at
// most one line a second, each line with how many were swallowed since the
// line before and the text of the one that made it. The count left over when
// the process ends is told then. Telling never blocks (a full pipe or a
// stopped terminal skips the line, and its count goes into the next) and
// never raises.
#include <atomic>
#include <cstdint>
#include <limits>
#include <string_view>

class TSwallowedErrorReport {
public:
    // Milliseconds of a clock that never goes back.
    using TClock = std::int64_t (*)() noexcept;
    // Hands a line on; false when it could not be taken now.
    using TWriter = bool (*)(std::string_view ALine) noexcept;

    static constexpr std::int64_t kIntervalMs = 1000;

    constexpr TSwallowedErrorReport(TClock AClock, TWriter AWriter) : FClock(AClock), FWriter(AWriter) {}
    TSwallowedErrorReport(const TSwallowedErrorReport&) = delete;
    TSwallowedErrorReport& operator=(const TSwallowedErrorReport&) = delete;

    // One more swallowed error, AWhat its text; any thread.
    void Swallowed(const char* AWhat) noexcept;
    // Tells the count not told yet, if any.
    void Flush() noexcept;

private:
    // The line for ACount errors, the last one's text AWhat (may be null);
    // when it is not taken, the count waits for the next line.
    void Tell(std::uint64_t ACount, const char* AWhat) noexcept;

    TClock FClock;
    TWriter FWriter;
    std::atomic<std::uint64_t> FUntold{0};
    std::atomic<std::int64_t> FNextLine{std::numeric_limits<std::int64_t>::min()};
};

// The process's own: the monotonic clock, standard error, flushed at exit.
TSwallowedErrorReport& ProcessSwallowedErrorReport() noexcept;

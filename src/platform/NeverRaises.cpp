/*
 * Counts each swallowed exception in a process-wide atomic and passes its text to the installed
 * sink, or to the process's report object when no sink is set.
 */
#include "platform/NeverRaises.h"

#include "platform/SwallowedErrorReport.h"

#include <atomic>
#include <exception>

namespace {

std::atomic<std::uint64_t> GSwallowed{0};
std::atomic<TSwallowedErrorSink> GSink{nullptr};

} // namespace

std::uint64_t SwallowedErrorCount() noexcept
{
    return GSwallowed.load(std::memory_order_relaxed);
}

void SetSwallowedErrorSink(TSwallowedErrorSink ASink) noexcept
{
    GSink.store(ASink);
}

void ReportSwallowedError() noexcept
{
    GSwallowed.fetch_add(1, std::memory_order_relaxed);
    const char* what = "unknown error";
    try {
        // Rethrown only to read its text; the caller's catch block keeps the exception alive, so
        // what stays valid below.
        throw;
    } catch (const std::exception& error) {
        what = error.what();
    } catch (...) {
    }
    if (const TSwallowedErrorSink sink = GSink.load()) sink(what);
    else ProcessSwallowedErrorReport().Swallowed(what);
}

#include "platform/NeverRaises.h"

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
    const TSwallowedErrorSink sink = GSink.load();
    if (!sink) return;
    try {
        throw;
    } catch (const std::exception& error) {
        sink(error.what());
    } catch (...) {
        sink("unknown error");
    }
}

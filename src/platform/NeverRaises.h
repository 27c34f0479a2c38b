#pragma once
// The guard for calls that must not raise, every log call first of all: an
// exception that escapes the action is swallowed and the call answers its
// fallback. A swallowed error is not lost from sight: it is counted, and a
// sink (set by tests) sees each one; with no sink it is told on standard
// error, at most one line a second (SwallowedErrorReport.h).
#include <cstdint>
#include <type_traits>
#include <utility>

// Every error NeverRaises has swallowed in this process.
std::uint64_t SwallowedErrorCount() noexcept;

// Receives the text of each swallowed error (what(), or "unknown error"), on
// the thread that swallowed it, in place of standard error. Must not raise.
// nullptr removes the sink.
using TSwallowedErrorSink = void (*)(const char* AWhat) noexcept;
void SetSwallowedErrorSink(TSwallowedErrorSink ASink) noexcept;

// Counts the exception being handled and hands it to the sink; call it only
// inside a catch block.
void ReportSwallowedError() noexcept;

// Runs AAction; true when it ran to its end, false when it raised.
template <class F>
    requires std::is_void_v<std::invoke_result_t<F&>>
bool NeverRaises(F&& AAction) noexcept
{
    try {
        AAction();
        return true;
    } catch (...) {
        ReportSwallowedError();
        return false;
    }
}

// AAction's answer, or AFallback when it raised.
template <class F, class R>
R NeverRaises(F&& AAction, R AFallback) noexcept
{
    static_assert(std::is_nothrow_copy_constructible_v<R>, "the fallback must be handed back without raising");
    try {
        return AAction();
    } catch (...) {
        ReportSwallowedError();
        return AFallback;
    }
}

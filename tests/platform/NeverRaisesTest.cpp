/*
 * Checks the guard that runs an action and lets no exception out, answering with a fallback or
 * with false instead. What it swallows raises a program-wide counter and goes to a sink, or to
 * standard error when there is none. The first two tests catch the texts with TSwallowedErrors;
 * the last runs aside, because its second report appears only when the program ends.
 */
#include "platform/NeverRaises.h"

#include "RunAside.h"
#include "SwallowedErrors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace {

struct TRaisingCase {
    const char* Name;
    std::function<int()> Action;
    int Answer;             // what the guard hands back, fallback -1
    const char* Swallowed;  // the text the sink sees, or none
};

TEST(NeverRaises, AnswersTheActionOrTheFallbackAndReportsWhatItSwallowed)
{
    const TRaisingCase cases[] = {
        {"returns", [] { return 7; }, 7, nullptr},
        {"standard error", []() -> int { throw std::runtime_error("sink is full"); }, -1, "sink is full"},
        {"out of memory", []() -> int { throw std::bad_alloc(); }, -1, std::bad_alloc().what()},
        {"not an exception class", []() -> int { throw 42; }, -1, "unknown error"},
    };
    for (const TRaisingCase& row : cases) {
        SCOPED_TRACE(row.Name);
        const TSwallowedErrors errors;
        // The counter is not reset between rows, so only its growth is compared.
        const std::uint64_t before = SwallowedErrorCount();
        EXPECT_EQ(NeverRaises(row.Action, -1), row.Answer);
        EXPECT_EQ(SwallowedErrorCount() - before, row.Swallowed ? 1u : 0u);
        EXPECT_EQ(errors.Seen(), row.Swallowed ? std::vector<std::string>{row.Swallowed} : std::vector<std::string>{});
    }
}

TEST(NeverRaises, ActionWithoutAnswerTellsWhetherItRanToItsEnd)
{
    const TSwallowedErrors errors;
    int steps = 0;
    EXPECT_TRUE(NeverRaises([&] { ++steps; }));
    EXPECT_FALSE(NeverRaises([&] {
        ++steps;
        // Cuts the action off after its first step. With the one step of the action before, that
        // makes 2; a third would mean the code went on past the throw.
        throw std::logic_error("half done");
        ++steps;
    }));
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(errors.Seen(), std::vector<std::string>{"half done"});
}

// With no sink, a program's swallowed errors reach standard error: the first
// at once, those of the same second as a count, at the latest when the
// program ends.
TEST(NeverRaises, WithoutASinkTheErrorIsCountedAndToldOnStandardError)
{
    // The action's answer comes back as Code, and what the run wrote to standard error as Errors.
    const TAsideRun run = RunAside([] {
        const std::uint64_t before = SwallowedErrorCount();
        for (const char* what : {"nobody listens", "still nobody", "the last"})
            NeverRaises([what] { throw std::runtime_error(what); });
        return static_cast<int>(SwallowedErrorCount() - before);
    });
    EXPECT_EQ(run.Code, 3);
    const std::string program = program_invocation_short_name;
    // The first error is told at once with its text. The two that follow within the same second
    // are held back and told as a bare count at the end: 1 + 2 = 3, the same number as Code.
    EXPECT_EQ(run.Errors, program + ": 1 error swallowed since the last report, the last: nobody listens\n" + program +
                              ": 2 errors swallowed since the last report\n");
}

} // namespace

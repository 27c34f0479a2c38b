/*
 * Checks that swallowed errors are counted and told in lines spaced apart in time, with no count
 * lost. Each report gets its clock and its writer as functions, so the tests set the time
 * themselves and collect the lines instead of printing them. Calls to Swallowed raise the count, a
 * line that falls due carries it away, and Flush tells what is left. The fixture resets the shared
 * clock, lines and refusal flag before each test.
 */
#include "platform/SwallowedErrorReport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

namespace {

// The report's world: a clock the test moves and the lines handed on.
std::atomic<std::int64_t> GNow{0};
// Not guarded by a lock: the test with many threads hands its report another writer.
std::vector<std::string> GLines;
bool GRefusing = false;

// Reads an atomic, because the threads of the last test move the clock while the report asks for
// the time.
std::int64_t TestClock() noexcept
{
    return GNow.load();
}

bool TestWriter(std::string_view ALine) noexcept
{
    if (GRefusing) return false;
    GLines.emplace_back(ALine);
    return true;
}

class SwallowedErrorReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GNow = 5000;
        GLines.clear();
        GRefusing = false;
    }
    // "<program>: " is this test program's name.
    static std::string Line(const std::string& ATail)
    {
        return std::string(program_invocation_short_name) + ": " + ATail + "\n";
    }

    TSwallowedErrorReport FReport{&TestClock, &TestWriter};
};

TEST_F(SwallowedErrorReportTest, TellsAtMostOneLineASecondWithTheCountSinceTheLastLine)
{
    struct TStep {
        std::int64_t At;
        const char* What;
        std::vector<std::string> Lines; // told by this step
    };
    // The line at 5000 opens an interval of 1000. The errors at 5001 and 5999 are held back, and
    // the one at 6000 is due and counts all three. The error at 9500 stays untold until the Flush
    // below.
    const TStep steps[] = {
        {5000, "first", {Line("1 error swallowed since the last report, the last: first")}},
        {5001, "second", {}},
        {5999, "third", {}},
        {6000, "fourth", {Line("3 errors swallowed since the last report, the last: fourth")}},
        {9000, "much later", {Line("1 error swallowed since the last report, the last: much later")}},
        {9500, "held back", {}},
    };
    std::vector<std::string> expected;
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.What);
        GNow = step.At;
        FReport.Swallowed(step.What);
        expected.insert(expected.end(), step.Lines.begin(), step.Lines.end());
        EXPECT_EQ(GLines, expected);
    }
    // A flushed line gives the count without the text of the last error.
    FReport.Flush(); // as at exit
    expected.push_back(Line("1 error swallowed since the last report"));
    EXPECT_EQ(GLines, expected);
    FReport.Flush();
    EXPECT_EQ(GLines, expected); // nothing new, nothing told
}

TEST_F(SwallowedErrorReportTest, LineNotTakenPutsItsCountIntoTheNext)
{
    GRefusing = true;
    FReport.Swallowed("lost line");
    GRefusing = false;
    // A whole interval later the next line is due even if the refused attempt counts as the last
    // one.
    GNow += TSwallowedErrorReport::kIntervalMs;
    FReport.Swallowed("told");
    EXPECT_EQ(GLines, std::vector<std::string>{Line("2 errors swallowed since the last report, the last: told")});
}

TEST_F(SwallowedErrorReportTest, LongTextIsCutAndTheLineStillEndsAndErrnoIsKept)
{
    errno = EAGAIN;
    // The 2000 characters must be cut to a line under 600 that still closes with a newline.
    FReport.Swallowed(std::string(2000, 'x').c_str());
    EXPECT_EQ(errno, EAGAIN);
    ASSERT_EQ(GLines.size(), 1u);
    EXPECT_LT(GLines[0].size(), 600u);
    EXPECT_TRUE(GLines[0].ends_with("xxx\n"));
}

// Errors swallowed on many threads at once are each counted once: in a line
// or in what is left for the end.
TEST_F(SwallowedErrorReportTest, ErrorsOfManyThreadsAreEachCountedOnce)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 2000;
    std::atomic<std::uint64_t> counted{0};
    // The writer is a lambda without captures, so that it can serve as a plain function; it
    // reaches the counter through this static pointer.
    static std::atomic<std::uint64_t>* told = nullptr;
    told = &counted;
    TSwallowedErrorReport report(&TestClock, [](std::string_view ALine) noexcept {
        // Takes the number after the "<program>: " prefix: from "name: 3 errors swallowed" stoull
        // reads 3 and stops at the space.
        told->fetch_add(std::stoull(std::string(ALine.substr(ALine.find(": ") + 2))));
        return true;
    });
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread)
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                // The 8000 steps cover several intervals, so lines fall due while other threads
                // are still counting.
                GNow += 1;
                report.Swallowed("busy");
            }
        });
    for (std::thread& thread : threads) thread.join();
    // Only after the join is the remaining count final; lines and flush together must make 4 *
    // 2000 = 8000.
    report.Flush();
    EXPECT_EQ(counted.load(), std::uint64_t{kThreads} * kEach);
}

} // namespace

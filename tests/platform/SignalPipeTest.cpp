// The signal pipe: signals come out in order, a handler that cannot write
// neither blocks nor changes errno, the previous handlers come back, and one
// pipe at a time.
#include "platform/SignalPipe.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <vector>

namespace {

volatile std::sig_atomic_t gOwnHandlerCalls = 0;
extern "C" void OwnHandler(int) { gOwnHandlerCalls = gOwnHandlerCalls + 1; }

TEST(SignalPipeTest, SignalsComeOutInOrder)
{
    TSignalPipe pipe{SIGUSR1, SIGUSR2};
    raise(SIGUSR2);
    raise(SIGUSR1);
    raise(SIGUSR2);
    EXPECT_EQ(pipe.Take(), (std::vector<int>{SIGUSR2, SIGUSR1, SIGUSR2}));
    EXPECT_TRUE(pipe.Take().empty());
}

// Nobody reads: the pair fills up, and the handler's failing write must
// neither wait nor leave its EAGAIN in the interrupted code's errno.
TEST(SignalPipeTest, FullPipeNeitherBlocksNorChangesErrno)
{
    TSignalPipe pipe{SIGUSR1};
    constexpr int kMoreThanThePairHolds = 1 << 16;
    for (int i = 0; i < kMoreThanThePairHolds; ++i) {
        errno = E2BIG;
        raise(SIGUSR1);
        ASSERT_EQ(errno, E2BIG) << "after signal " << i;
    }
    const std::vector<int> taken = pipe.Take();
    ASSERT_FALSE(taken.empty());
    EXPECT_LT(taken.size(), static_cast<std::size_t>(kMoreThanThePairHolds)) << "the pair never filled up";
    raise(SIGUSR1);
    EXPECT_EQ(pipe.Take(), std::vector<int>{SIGUSR1}) << "room again once read";
}

TEST(SignalPipeTest, PreviousHandlersComeBackAndOnePipeAtATime)
{
    gOwnHandlerCalls = 0;
    struct sigaction own {};
    own.sa_handler = OwnHandler;
    sigemptyset(&own.sa_mask);
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGUSR1, &own, &before), 0);
    {
        TSignalPipe pipe{SIGUSR1};
        EXPECT_THROW(TSignalPipe{SIGUSR2}, std::logic_error);
        raise(SIGUSR1);
        EXPECT_EQ(gOwnHandlerCalls, 0);
        EXPECT_EQ(pipe.Take(), std::vector<int>{SIGUSR1});
    }
    raise(SIGUSR1);
    EXPECT_EQ(gOwnHandlerCalls, 1);
    EXPECT_NO_THROW(TSignalPipe{SIGUSR1}) << "the slot is free once the first one went";
    sigaction(SIGUSR1, &before, nullptr);
}

} // namespace

// The stall rule of the bus transport: when a call to a server is probed
// first, refused at once or sent straight, across actions and outside them,
// and how long the bus's own silence is remembered.
#include "ipc/BusStalls.h"

#include <gtest/gtest.h>

namespace {

using TAdmission = TBusStalls::TAdmission;

// Plays short histories to the stall rule without any bus: the Note calls report what a transport
// would have seen, and Admit, NeedsOwner and IsBusHung are asked what follows from it. What is
// known depends on the owner and on the action number, where 0 means outside any action. The order
// of the calls matters, because each answer rests on the notes before it.
const QString kCore = QStringLiteral(":1.7");
const QString kOther = QStringLiteral(":1.9");
constexpr std::uint64_t kOutside = 0;
constexpr std::uint64_t kFirstAction = 11;
constexpr std::uint64_t kNextAction = 12;

TEST(BusStallsTest, ActionsProbeEachOwnerOnceAndKeepWhatTheyFound)
{
    TBusStalls stalls;
    EXPECT_FALSE(stalls.NeedsOwner(kOutside)) << "nothing known: calls go straight out";
    EXPECT_EQ(stalls.Admit(kCore, kOutside), TAdmission::Go);
    // Inside an action the owner is needed even when nothing is known to be stalled, since each
    // owner is probed once there.
    EXPECT_TRUE(stalls.NeedsOwner(kFirstAction));
    EXPECT_EQ(stalls.Admit(kCore, kFirstAction), TAdmission::ProbeFirst);

    stalls.NoteProbe(kCore, kFirstAction, false);
    EXPECT_EQ(stalls.Admit(kCore, kFirstAction), TAdmission::Refuse) << "the rest of the action fails at once";
    EXPECT_EQ(stalls.Admit(kOther, kFirstAction), TAdmission::ProbeFirst) << "another server is not tainted";
    EXPECT_EQ(stalls.Admit(kCore, kNextAction), TAdmission::ProbeFirst) << "the next action asks again";
    // The failed probe inside the action also counts outside it, until a later probe succeeds.
    EXPECT_TRUE(stalls.NeedsOwner(kOutside));
    EXPECT_EQ(stalls.Admit(kCore, kOutside), TAdmission::ProbeFirst);

    stalls.NoteProbe(kCore, kNextAction, true);
    EXPECT_EQ(stalls.Admit(kCore, kNextAction), TAdmission::Go);
    EXPECT_EQ(stalls.Admit(kCore, kOutside), TAdmission::Go) << "a server that answers again is used again";
    EXPECT_FALSE(stalls.NeedsOwner(kOutside));
}

TEST(BusStallsTest, TimeoutOutsideAnActionIsProbedBeforeEachLaterCall)
{
    TBusStalls stalls;
    stalls.NoteTimeout(kCore, kOutside);
    EXPECT_TRUE(stalls.NeedsOwner(kOutside));
    EXPECT_EQ(stalls.Admit(kCore, kOutside), TAdmission::ProbeFirst);
    EXPECT_EQ(stalls.Admit(kCore, kFirstAction), TAdmission::ProbeFirst);
    stalls.NoteProbe(kCore, kOutside, false);
    // Outside an action a failed probe does not lead to refusal; the next call probes again.
    EXPECT_EQ(stalls.Admit(kCore, kOutside), TAdmission::ProbeFirst);

    stalls.NoteTimeout(kCore, kFirstAction);
    // A timeout inside an action weighs as much as a failed probe: the rest of that action is
    // refused.
    EXPECT_EQ(stalls.Admit(kCore, kFirstAction), TAdmission::Refuse);
    stalls.NoteProbe(kCore, kOutside, true);
    EXPECT_FALSE(stalls.NeedsOwner(kOutside));
}

TEST(BusStallsTest, BusSilenceHoldsForItsActionOnly)
{
    TBusStalls stalls;
    stalls.NoteBusHung(kOutside);
    EXPECT_FALSE(stalls.IsBusHung(kOutside)) << "outside an action nothing is kept";
    stalls.NoteBusHung(kFirstAction);
    EXPECT_TRUE(stalls.IsBusHung(kFirstAction));
    EXPECT_FALSE(stalls.IsBusHung(kNextAction));
    EXPECT_FALSE(stalls.IsBusHung(kOutside));
}

TEST(BusStallsTest, ManyStalledOwnersStayBounded)
{
    TBusStalls stalls;
    for (int i = 0; i < 1000; ++i) stalls.NoteTimeout(QStringLiteral(":1.%1").arg(i), kOutside);
    EXPECT_EQ(stalls.Admit(QStringLiteral(":1.999"), kOutside), TAdmission::ProbeFirst) << "the newest are kept";
    // Reports success for all 1000, including any owners no longer kept; those must not upset the
    // count.
    for (int i = 0; i < 1000; ++i) stalls.NoteProbe(QStringLiteral(":1.%1").arg(i), kOutside, true);
    EXPECT_FALSE(stalls.NeedsOwner(kOutside)) << "the count of stalled owners stays right";
}

} // namespace

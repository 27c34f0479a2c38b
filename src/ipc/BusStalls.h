#pragma once
// What the bus transport knows of servers, and of the bus itself, that
// stopped answering, and what a call does about it. A server is known by its
// owner (its unique name on the bus), so a stall seen through one of a
// process's bus names counts for all the names it owns.
//
// - During a user action (TServerActionScope) the first call to an owner is
//   preceded by a short liveness probe; what the probe or a call that timed
//   out found holds for the rest of the action: calls to a stalled owner, and
//   every call once the bus itself did not answer, fail at once.
// - Outside an action calls go straight out, except to an owner known to be
//   stalled, which is probed first each time.
// - A probe that is answered clears the stall: a server that recovers is
//   used again.
//
// Not locked: the transport guards it.
#include <QString>

#include <cstdint>
#include <map>

class TBusStalls {
public:
    enum class TAdmission { Go, ProbeFirst, Refuse };

    // Whether a call needs the owner of its bus name before it leaves.
    bool NeedsOwner(std::uint64_t AAction) const { return AAction != 0 || FStalledCount > 0; }
    // What a call to AOwner during AAction (0: outside any) does.
    TAdmission Admit(const QString& AOwner, std::uint64_t AAction) const;
    void NoteProbe(const QString& AOwner, std::uint64_t AAction, bool AAnswered);
    void NoteTimeout(const QString& AOwner, std::uint64_t AAction);

    // The bus did not answer during AAction; outside an action nothing is kept.
    void NoteBusHung(std::uint64_t AAction);
    bool IsBusHung(std::uint64_t AAction) const { return AAction != 0 && AAction == FBusHungAction; }

private:
    struct TOwner {
        bool Stalled = false;
        std::uint64_t Action = 0; // the action that last probed it or saw it time out
    };
    static constexpr std::size_t kMaxOwners = 64;

    void Set(const QString& AOwner, TOwner AState);

    std::map<QString, TOwner> FOwners;
    std::size_t FStalledCount = 0;
    std::uint64_t FBusHungAction = 0;
};

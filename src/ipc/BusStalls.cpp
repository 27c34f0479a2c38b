#include "ipc/BusStalls.h"

#include <iterator>

TBusStalls::TAdmission TBusStalls::Admit(const QString& AOwner, std::uint64_t AAction) const
{
    const auto found = FOwners.find(AOwner);
    const bool known = found != FOwners.end();
    if (AAction == 0) return known && found->second.Stalled ? TAdmission::ProbeFirst : TAdmission::Go;
    if (known && found->second.Action == AAction)
        return found->second.Stalled ? TAdmission::Refuse : TAdmission::Go;
    return TAdmission::ProbeFirst;
}

void TBusStalls::NoteProbe(const QString& AOwner, std::uint64_t AAction, bool AAnswered)
{
    Set(AOwner, {!AAnswered, AAction});
}

void TBusStalls::NoteTimeout(const QString& AOwner, std::uint64_t AAction)
{
    Set(AOwner, {true, AAction});
}

void TBusStalls::NoteBusHung(std::uint64_t AAction)
{
    if (AAction != 0) FBusHungAction = AAction;
}

void TBusStalls::Set(const QString& AOwner, TOwner AState)
{
    auto found = FOwners.find(AOwner);
    if (found != FOwners.end()) {
        FStalledCount -= found->second.Stalled ? 1 : 0;
        // An owner that answers outside an action needs no entry at all.
        if (!AState.Stalled && AState.Action == 0) {
            FOwners.erase(found);
            return;
        }
        found->second = AState;
    } else {
        if (!AState.Stalled && AState.Action == 0) return;
        // Owners that answered are forgotten first; a stalled one only when
        // the table is full of them (its next action probes it anew).
        if (FOwners.size() >= kMaxOwners) std::erase_if(FOwners, [](const auto& AEntry) { return !AEntry.second.Stalled; });
        if (FOwners.size() >= kMaxOwners) {
            FOwners.erase(FOwners.begin());
            --FStalledCount;
        }
        FOwners.emplace(AOwner, AState);
    }
    FStalledCount += AState.Stalled ? 1 : 0;
}

/*
 * Decides what each side must do to agree on a task, without performing it. MergeTask picks the
 * case by which sides hold the task: both go field by field through MergeFields, one goes to
 * MergeOneSided, none yields an empty result. Both paths compare through SameField, so the
 * tolerance for times holds in every decision. CheckServerDeletions is separate and works on
 * counts alone.
 */
#include "caldav/TaskMerge.h"

#include <cmath>

namespace {

// TDateTime counts in days, so half a second is 0.5 / 86400 of one.
constexpr double kHalfSecondInDays = 0.5 / 86400.0;

bool SameMoment(TDateTime AFirst, TDateTime ASecond)
{
    return std::fabs(AFirst - ASecond) < kHalfSecondInDays;
}

bool SameField(TTaskField AField, const TTaskFields& AFirst, const TTaskFields& ASecond)
{
    switch (AField) {
    case TTaskField::Name: return AFirst.Name == ASecond.Name;
    case TTaskField::Title: return AFirst.Title == ASecond.Title;
    case TTaskField::Description: return AFirst.Description == ASecond.Description;
    case TTaskField::Start: return SameMoment(AFirst.DateTimeStart, ASecond.DateTimeStart);
    case TTaskField::End: return SameMoment(AFirst.DateTimeEnd, ASecond.DateTimeEnd);
    }
    return false;
}

void CopyField(TTaskField AField, const TTaskFields& AFrom, TTaskFields& ATo)
{
    switch (AField) {
    case TTaskField::Name: ATo.Name = AFrom.Name; break;
    case TTaskField::Title: ATo.Title = AFrom.Title; break;
    case TTaskField::Description: ATo.Description = AFrom.Description; break;
    case TTaskField::Start: ATo.DateTimeStart = AFrom.DateTimeStart; break;
    case TTaskField::End: ATo.DateTimeEnd = AFrom.DateTimeEnd; break;
    }
}

// The comparison and the merge both walk this list, so a new field must be added here as well as
// in SameField and CopyField; its order is also the order of ConflictFields.
constexpr TTaskField kFields[] = {TTaskField::Name, TTaskField::Title, TTaskField::Description, TTaskField::Start,
                                  TTaskField::End};

TSideChange ChangeTo(const TTaskFields& AMerged, const TTaskFields& ASide)
{
    return SameTaskFields(AMerged, ASide) ? TSideChange::None : TSideChange::Write;
}

// Both sides hold the task. Without a base every field counts as changed on
// both sides, so only fields that differ become conflicts.
TMergeResult MergeFields(const std::optional<TTaskFields>& ABase, const TTaskFields& ALocal,
                         const TTaskFields& ARemote)
{
    TMergeResult result;
    // Starting from the local version means only fields changed by the server alone need copying,
    // and a conflicting field keeps its local value by itself.
    TTaskFields merged = ALocal;
    for (const TTaskField field : kFields) {
        // Equal values are settled before the base is consulted, so the same edit made on both
        // sides is no conflict.
        if (SameField(field, ALocal, ARemote)) continue;
        const bool localChanged = !ABase || !SameField(field, *ABase, ALocal);
        const bool remoteChanged = !ABase || !SameField(field, *ABase, ARemote);
        if (localChanged && remoteChanged)
            result.ConflictFields.push_back(field);
        else if (remoteChanged)
            CopyField(field, ARemote, merged);
    }
    if (!result.ConflictFields.empty()) {
        // The copy is the whole remote task, not just its conflicting fields. With base title "A",
        // local "B" and remote "C", Merged keeps "B", the copy is titled "C (конфликт)", Local is
        // None and Remote is Write.
        TTaskFields copy = ARemote;
        copy.Title += kConflictSuffix;
        result.ConflictCopy = copy;
    }
    // Each side is compared with the finished merge, so both may need a write when each changed a
    // different field.
    result.Local = ChangeTo(merged, ALocal);
    result.Remote = ChangeTo(merged, ARemote);
    result.Merged = merged;
    return result;
}

// One side deleted the task (or never had it) and the other holds AKept: a
// deletion of the unchanged base goes through; an edit, or a task the other
// side never saw, is written there.
TMergeResult MergeOneSided(const std::optional<TTaskFields>& ABase, const TTaskFields& AKept, bool AKeptIsLocal)
{
    TMergeResult result;
    // These references let one piece of code serve both directions; they point into result, which
    // must outlive them.
    TSideChange& keeping = AKeptIsLocal ? result.Local : result.Remote;
    TSideChange& other = AKeptIsLocal ? result.Remote : result.Local;
    if (ABase && SameTaskFields(*ABase, AKept)) {
        // Merged stays empty here, which tells the caller that the task is gone on both sides.
        keeping = TSideChange::Delete;
    } else {
        other = TSideChange::Write;
        result.Merged = AKept;
    }
    return result;
}

} // namespace

bool SameTaskFields(const TTaskFields& AFirst, const TTaskFields& ASecond)
{
    for (const TTaskField field : kFields)
        if (!SameField(field, AFirst, ASecond)) return false;
    return true;
}

TMergeResult MergeTask(const std::optional<TTaskFields>& ABase, const std::optional<TTaskFields>& ALocal,
                       const std::optional<TTaskFields>& ARemote)
{
    if (ALocal && ARemote) return MergeFields(ABase, *ALocal, *ARemote);
    if (ALocal) return MergeOneSided(ABase, *ALocal, true);
    if (ARemote) return MergeOneSided(ABase, *ARemote, false);
    return {};
}

TDeletionCheck CheckServerDeletions(int AKnown, int ALost, int APresentNow)
{
    TDeletionCheck check;
    check.Known = AKnown;
    check.Lost = ALost;
    check.Emptied = AKnown > 0 && APresentNow == 0;
    // Exactly half is still accepted: of 10 known items, 5 lost pass (10 > 10 is false) and 6 need
    // confirmation. Below the floor only an emptied collection asks, so 8 lost of 9 pass while one
    // item remains.
    check.NeedsConfirmation = ALost > 0 && (check.Emptied || (AKnown >= kMassDeletionFloor && 2 * ALost > AKnown));
    return check;
}

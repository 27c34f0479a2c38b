#pragma once
// The identities found again for the task file's records after the file may
// have been changed by another program between runs (records added, removed,
// edited, reordered, duplicated):
//
// 1. Same content: a record whose five values equal those an identity last
//    saved (dates to the second) takes that identity. Records and identities
//    with the same values pair in file order; a duplicate too many gets a new one.
// 2. Same place: a record left over takes an identity left over from the same
//    place, between the identities of the records before and after it, when
//    the two differ in at most two of the five values (an edit in place: a
//    title corrected, a task postponed). They pair in file order, among the
//    first 64 left over at that place.
// 3. Any other record gets a new UID and no VTODO yet. An identity whose
//    record is gone is dropped; completed and cancelled ones (unlisted) stay.
//
// A damaged or missing side file is an empty one: every task gets a new identity.
#include "ical/TaskIdentity.h"

#include <vector>

struct TIdentityMatch {
    std::vector<TTaskIdentity> Listed; // Listed[i]: the identity of ARecords[i] (its Record as saved)
    std::vector<TTaskIdentity> Left;   // the saved identities no record took, in their order
};

// A record's five values where they are held, without a copy of the texts.
struct TRecordValues {
    const std::u16string& Name;
    const std::u16string& Title;
    const std::u16string& Description;
    TDateTime Start;
    TDateTime End;
};

// Whether a saved record holds these values, dates to the second. A task
// file as this program saved it has every record's identity at its place:
// its owner checks that first and needs no matching.
bool SameRecord(const TTaskFields& ASaved, const TRecordValues& ANow);

// ASaved: the side file's listed identities.
TIdentityMatch MatchIdentities(std::vector<TTaskIdentity> ASaved, const std::vector<TTaskFields>& ARecords);

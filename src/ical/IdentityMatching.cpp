/*
 * Finds a saved identity for each task-file record in two passes over indexes, then moves the
 * identities out. The content pass looks records up in a hash map of saved values; its pairs, kept
 * in FEntryOf and FUsed, then serve as anchors that bound the place pass, so the order of the two
 * passes matters. MatchIdentities turns the resulting indexes into the Listed and Left vectors and
 * gives an unpaired record a new UID.
 */
#include "ical/IdentityMatching.h"

#include "ical/IcalDates.h"

#include <cstdint>
#include <deque>
#include <unordered_map>

namespace {

inline constexpr int kMostFieldsChanged = 2;
inline constexpr int kPlaceLookahead = 64;

// Packs the parts into one number, each factor larger than the part it makes room for (month 12
// under 13, day 31 under 32), so two different seconds never share a key. The gaps this leaves
// make it fit for equality, not for measuring time.
std::int64_t SecondsKey(TDateTime AValue)
{
    const TDateTimeParts p = DecodeDateTime(AValue);
    return ((((std::int64_t{p.Year} * 13 + p.Month) * 32 + p.Day) * 24 + p.Hour) * 60 + p.Minute) * 60 + p.Second;
}

// The five values as one key; dates to the second, as the task file keeps them.
std::u16string ContentKey(const TTaskFields& AFields)
{
    std::u16string key;
    // Without the lengths, Name "ab" with Title "c" and Name "a" with Title "bc" would run
    // together as the same "abc".
    for (const std::u16string* text : {&AFields.Name, &AFields.Title, &AFields.Description}) {
        const auto size = static_cast<std::uint32_t>(text->size()); // sized, so no text runs into the next
        key.append(reinterpret_cast<const char16_t*>(&size), sizeof size / sizeof(char16_t));
        key += *text;
    }
    // Each date takes a fixed four char16_t units, so it needs no length before it.
    for (const TDateTime date : {AFields.DateTimeStart, AFields.DateTimeEnd}) {
        const std::int64_t seconds = SecondsKey(date);
        key.append(reinterpret_cast<const char16_t*>(&seconds), sizeof seconds / sizeof(char16_t));
    }
    return key;
}

// The texts in the result are references into A, so A must outlive it.
TRecordValues ValuesOf(const TTaskFields& A)
{
    return {A.Name, A.Title, A.Description, A.DateTimeStart, A.DateTimeEnd};
}

// Each comparison adds 0 or 1, so the result runs from 0 (same record) to 5.
int FieldsChanged(const TRecordValues& A, const TRecordValues& B)
{
    return (A.Name != B.Name) + (A.Title != B.Title) + (A.Description != B.Description) + !SameSecond(A.Start, B.Start) +
           !SameSecond(A.End, B.End);
}

class TMatcher {
public:
    // Both vectors are held by reference and must stay alive and unchanged until Match returns.
    TMatcher(const std::vector<TTaskIdentity>& ASaved, const std::vector<TTaskFields>& ARecords)
        : FSaved(ASaved), FRecords(ARecords), FEntryOf(ARecords.size(), kNone), FUsed(ASaved.size(), false)
    {
    }

    // The saved identity each record takes, or kNone.
    std::vector<std::ptrdiff_t> Match()
    {
        MatchContent();
        MatchPlace();
        return FEntryOf;
    }

    static constexpr std::ptrdiff_t kNone = -1;

private:
    void Pair(std::size_t ARecord, std::size_t AEntry)
    {
        FEntryOf[ARecord] = static_cast<std::ptrdiff_t>(AEntry);
        FUsed[AEntry] = true;
    }

    // Indexes queue up per key in file order and are taken from the front. With saved entries 0
    // and 2 alike and three such records, the first takes 0, the second 2, and the third is left
    // to the place pass.
    void MatchContent()
    {
        std::unordered_map<std::u16string, std::deque<std::size_t>> entries;
        for (std::size_t e = 0; e < FSaved.size(); ++e) entries[ContentKey(FSaved[e].Record)].push_back(e);
        for (std::size_t r = 0; r < FRecords.size(); ++r) {
            const auto same = entries.find(ContentKey(FRecords[r]));
            if (same == entries.end() || same->second.empty()) continue;
            Pair(r, same->second.front());
            same->second.pop_front();
        }
    }

    // Each record left over looks between the identity of the record before
    // it (paired by content or just now by place) and that of the next record
    // paired by content.
    void MatchPlace()
    {
        // The extra last element lets the final record read r + 1; it holds FSaved.size(), meaning
        // no bound. With five saved entries and FEntryOf {kNone, 3, kNone} this becomes {3, 3, 5,
        // 5}: record 0 searches entries 0 to 2, record 2 searches entry 4.
        std::vector<std::ptrdiff_t> nextAnchor(FRecords.size() + 1, static_cast<std::ptrdiff_t>(FSaved.size()));
        for (std::size_t r = FRecords.size(); r-- > 0;)
            nextAnchor[r] = FEntryOf[r] != kNone ? FEntryOf[r] : nextAnchor[r + 1];
        std::ptrdiff_t previous = kNone;
        for (std::size_t r = 0; r < FRecords.size(); ++r) {
            if (FEntryOf[r] == kNone) {
                const std::ptrdiff_t found = FindAlike(FRecords[r], previous, nextAnchor[r + 1]);
                if (found != kNone) Pair(r, static_cast<std::size_t>(found));
            }
            // A pair just made by place moves the lower bound too, so records in one gap take
            // rising entries. After a reordering the lower bound can lie past the upper one; the
            // search range is then empty and the record stays unpaired.
            if (FEntryOf[r] != kNone) previous = FEntryOf[r];
        }
    }

    // Both bounds are exclusive. The first entry close enough wins, not the closest one, and
    // entries already used do not count towards the lookahead limit.
    std::ptrdiff_t FindAlike(const TTaskFields& ARecord, std::ptrdiff_t AAfter, std::ptrdiff_t ABefore) const
    {
        int looked = 0;
        for (std::ptrdiff_t e = AAfter + 1; e < ABefore && looked < kPlaceLookahead; ++e) {
            if (FUsed[static_cast<std::size_t>(e)]) continue;
            ++looked;
            const TTaskFields& saved = FSaved[static_cast<std::size_t>(e)].Record;
            if (FieldsChanged(ValuesOf(ARecord), ValuesOf(saved)) <= kMostFieldsChanged) return e;
        }
        return kNone;
    }

    const std::vector<TTaskIdentity>& FSaved;
    const std::vector<TTaskFields>& FRecords;
    std::vector<std::ptrdiff_t> FEntryOf;
    std::vector<bool> FUsed;
};

} // namespace

bool SameRecord(const TTaskFields& ASaved, const TRecordValues& ANow)
{
    return FieldsChanged(ValuesOf(ASaved), ANow) == 0;
}

TIdentityMatch MatchIdentities(std::vector<TTaskIdentity> ASaved, const std::vector<TTaskFields>& ARecords)
{
    // Matching has to finish before the loop below moves anything out of ASaved, because it
    // compares the saved records in place.
    const std::vector<std::ptrdiff_t> entryOf = TMatcher(ASaved, ARecords).Match();
    TIdentityMatch matched;
    matched.Listed.reserve(ARecords.size());
    std::vector<bool> taken(ASaved.size(), false);
    for (std::size_t r = 0; r < ARecords.size(); ++r) {
        TTaskIdentity identity;
        if (entryOf[r] != TMatcher::kNone) {
            const auto saved = static_cast<std::size_t>(entryOf[r]);
            // An entry is moved at most once: the content pass pops it from its queue and the
            // place pass skips used ones.
            identity = std::move(ASaved[saved]);
            taken[saved] = true;
        } else {
            identity.Uid = NewUid();
        }
        matched.Listed.push_back(std::move(identity));
    }
    // A moved-from identity holds nothing dependable, so taken keeps it out of Left.
    for (std::size_t e = 0; e < ASaved.size(); ++e)
        if (!taken[e]) matched.Left.push_back(std::move(ASaved[e]));
    return matched;
}

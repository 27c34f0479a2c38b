/*
 * Reads and writes the identity file, a VCALENDAR in which every entry is a component holding a
 * UID, a record of task fields and a VTODO with its zones. Reading sends unfolded lines one at a
 * time through TFileReader, which hands over each entry as its END arrives and gathers what it
 * does not know for writing back. Whether the text is an identity file is known for sure only
 * after the last line, so a receiver may already hold entries when the answer is no. Writing joins
 * a fixed head, the listed entries as finished texts, the unlisted entries and the gathered rest.
 */
#include "ical/IdentityFileText.h"

#include "ical/ComponentParts.h"
#include "ical/IcalParsing.h"
#include "platform/AnsiText.h"
#include "platform/Errors.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace {

inline constexpr std::string_view kFormat = "X-ZM-IDENTITIES";
inline constexpr std::string_view kListed = "X-ZM-TASK";
inline constexpr std::string_view kUnlisted = "X-ZM-UNLISTED";
inline constexpr std::string_view kName = "X-ZM-RECORD-NAME";
inline constexpr std::string_view kTitle = "X-ZM-RECORD-TITLE";
inline constexpr std::string_view kDescription = "X-ZM-RECORD-DESCRIPTION";
inline constexpr std::string_view kStart = "X-ZM-RECORD-START";
inline constexpr std::string_view kEnd = "X-ZM-RECORD-END";

// ---- values -----------------------------------------------------------------

std::string DateText(TDateTime AValue)
{
    // The numbers go out as local wall time with no zone mark, and milliseconds are dropped: 5
    // March 2024, 14:30 becomes 20240305T143000.
    const TDateTimeParts parts = DecodeDateTime(AValue);
    icaltimetype time = icaltime_null_time();
    time.year = parts.Year;
    time.month = parts.Month;
    time.day = parts.Day;
    time.hour = parts.Hour;
    time.minute = parts.Minute;
    time.second = parts.Second;
    return TakeIcalText(icaltime_as_ical_string_r(time));
}

TDateTime DateOf(const std::string& AText)
{
    const icaltimetype time = icaltime_from_string(AText.c_str());
    // Text that cannot be read and a date outside the calendar both end as 0, no date, so one bad
    // line does not cost the whole entry.
    if (icaltime_is_null_time(time)) return 0;
    try {
        return EncodeDateTime({time.year, time.month, time.day, time.hour, time.minute, time.second, 0});
    } catch (const EConvertError&) {
        return 0;
    }
}

// ---- reading ----------------------------------------------------------------

bool ReadRecordLine(std::string_view ALine, TTaskFields& ARecord)
{
    const std::string_view name = LineName(ALine);
    // The value is decoded only after a name has matched, so foreign lines cost no more than the
    // comparisons. If a line is repeated, the last one counts.
    const auto text = [&] { return Utf8ToWide(XPropertyValue(ALine)); };
    if (SameNameIgnoringCase(name, kName)) ARecord.Name = text();
    else if (SameNameIgnoringCase(name, kTitle)) ARecord.Title = text();
    else if (SameNameIgnoringCase(name, kDescription)) ARecord.Description = text();
    else if (SameNameIgnoringCase(name, kStart)) ARecord.DateTimeStart = DateOf(XPropertyValue(ALine));
    else if (SameNameIgnoringCase(name, kEnd)) ARecord.DateTimeEnd = DateOf(XPropertyValue(ALine));
    else return false;
    return true;
}

// The UIDs met so far; a UUID in its one text form, as nearly every UID here
// is, kept as its 16 bytes.
class TUidSet {
public:
    void Reserve(std::size_t ACount) { FUuids.reserve(ACount); }
    // False for a UID met before.
    bool Insert(const std::string& AUid)
    {
        // A text that UuidBytes does not take is compared as written, in the second set.
        if (const std::optional<TUuidBytes> uuid = UuidBytes(AUid)) return FUuids.insert(*uuid).second;
        return FOthers.insert(AUid).second;
    }

private:
    struct THash {
        std::size_t operator()(const TUuidBytes& A) const noexcept
        {
            // The leading bytes serve as the hash, 8 of the 16 where size_t has 64 bits. memcpy is
            // used because the array need not be aligned for a size_t.
            std::size_t hash; // the bytes are random
            std::memcpy(&hash, A.data(), sizeof hash);
            return hash;
        }
    };
    std::unordered_set<TUuidBytes, THash> FUuids;
    std::unordered_set<std::string> FOthers;
};

// The identity file line by line, in one pass that keeps only what it reads:
// the first line opens the VCALENDAR, and one of its properties says what it
// is. An entry's own lines are read as they come; a component nested in it,
// or one beside the entries, is held until its END. Components nest by
// depth, whatever name an END gives; one without its END (a file cut short)
// or nested too deep is left out.
class TFileReader {
public:
    // AEntries and AOther are held by reference and must outlive the reader. AEntryCount only
    // reserves room, so a wrong number does no harm.
    TFileReader(IIdentityEntries& AEntries, TContentLines& AOther, std::size_t AEntryCount)
        : FEntries(AEntries), FOther(AOther)
    {
        FUids.Reserve(AEntryCount);
    }

    void Take(std::string_view ALine)
    {
        if (FState != TState::Inside) {
            // The first line decides: anything but a BEGIN of a VCALENDAR ends the reading, and
            // the remaining lines are passed over.
            if (FState == TState::First)
                FState = HasName(ALine, "BEGIN") && ComponentNameOf(ALine) == "VCALENDAR" ? TState::Inside : TState::Done;
            return;
        }
        const bool begin = HasName(ALine, "BEGIN");
        const bool end = !begin && HasName(ALine, "END");
        if (FDepth == 0) { // directly inside the calendar
            if (begin) Open(ALine);
            else if (end) FState = TState::Done;
            else TakeProperty(ALine);
            return;
        }
        // A BEGIN raises the depth before its line is handled, while an END lowers it during
        // handling, so both lines of a component are seen at the same depth. In an entry,
        // BEGIN:VTODO gives 2, BEGIN:VALARM 3, END:VALARM goes back to 2, and END:VTODO reaches 1,
        // which completes the nested component.
        if (begin) FDeepest = std::max(FDeepest, ++FDepth);
        if (FKind == TKind::Entry || FKind == TKind::Unlisted) TakeEntryLine(ALine, begin, end);
        else TakeOtherLine(ALine, end);
    }

    bool IsIdentityFile() const { return FIsIdentityFile; }

private:
    enum class TState : unsigned char { First, Inside, Done };
    enum class TKind : unsigned char { Entry, Unlisted, Other, Nameless };

    void TakeProperty(std::string_view ALine)
    {
        // The format line counts wherever it stands directly in the calendar, even after the
        // entries.
        if (HasName(ALine, kFormat)) FIsIdentityFile = true;
        if (HasName(ALine, "VERSION") || HasName(ALine, "PRODID") || HasName(ALine, kFormat)) return; // written anew
        FOther.emplace_back(ALine);
    }

    void Open(std::string_view ABegin)
    {
        const std::string name = ComponentNameOf(ABegin);
        // A component without a name is still followed to its END to keep the depth right, but
        // none of its lines are kept.
        FKind = name == kListed ? TKind::Entry : name == kUnlisted ? TKind::Unlisted
                : name.empty() ? TKind::Nameless : TKind::Other;
        FDepth = FDeepest = 1;
        FHeld.clear();
        // The last entry was moved from, or was dropped half read, so the new one must start from
        // a fresh value.
        FEntry = {};
        if (FKind == TKind::Other) FHeld.emplace_back(ABegin);
    }

    void TakeOtherLine(std::string_view ALine, bool AEnd)
    {
        if (FKind == TKind::Other) FHeld.emplace_back(ALine);
        // The order of the tests matters: each END must lower the depth, whatever the kind, so the
        // decrement stands before the check of the kind. The lines reach FOther only when the
        // component is complete, so a file cut short leaves no half component there.
        if (AEnd && --FDepth == 0 && FKind == TKind::Other && FDeepest <= kMaxComponentDepth)
            FOther.insert(FOther.end(), FHeld.begin(), FHeld.end());
    }

    void TakeEntryLine(std::string_view ALine, bool ABegin, bool AEnd)
    {
        // At depth 1 an END can only close the entry itself; deeper ones belong to something
        // nested.
        if (AEnd && FDepth == 1) {
            FDepth = 0;
            CloseEntry();
            return;
        }
        if (FDepth == 1) {
            TakeEntryProperty(ALine);
            return;
        }
        // Only a BEGIN at depth 2 starts a new held component; a deeper one is part of the
        // component already being held.
        if (ABegin && FDepth == 2) FHeld.clear();
        FHeld.emplace_back(ALine);
        if (AEnd && --FDepth == 1) TakeNested();
    }

    void TakeEntryProperty(std::string_view ALine)
    {
        // The first UID that can be read is the entry's. A further UID line is no record line
        // either, so it is kept among the other lines.
        if (HasName(ALine, "UID") && FEntry.Uid.empty()) FEntry.Uid = UidOfLine(ALine);
        else if (!ReadRecordLine(ALine, FEntry.Record)) FEntry.Other.emplace_back(ALine);
    }

    void TakeNested()
    {
        const std::string name = ComponentNameOf(FHeld.front());
        // The first VTODO becomes the task's; a second one goes to the other lines whole, as does
        // any named component that is not a VTIMEZONE.
        if (name == "VTODO" && FEntry.Todo.Empty()) FEntry.Todo.Lines = std::move(FHeld);
        else if (name == "VTIMEZONE") FEntry.Todo.Zones.push_back(std::move(FHeld));
        else if (!name.empty()) FEntry.Other.insert(FEntry.Other.end(), FHeld.begin(), FHeld.end());
        // A vector moved from has no promised content, so it is emptied before its next use.
        FHeld.clear();
    }

    void CloseEntry()
    {
        TTaskIdentity entry = std::move(FEntry);
        // The UID is entered last, so an entry dropped for its depth does not block a later one
        // with the same UID. Of two entries with one UID the first wins, listed or not, as both
        // kinds share the set. The entry itself counts as depth 1, so 32 levels pass and a 33rd
        // drops the whole entry.
        if (FDeepest > kMaxComponentDepth || entry.Uid.empty() || !FUids.Insert(entry.Uid)) return;
        if (entry.Todo.Empty()) entry.Todo.Zones.clear(); // zones of nothing
        if (FKind == TKind::Unlisted) {
            // Unlisted entries are written without a record, so one found in the file is not
            // passed on.
            entry.Record = {};
            FEntries.Unlisted(std::move(entry));
        } else {
            FEntries.Listed(std::move(entry));
        }
    }

    TState FState = TState::First;
    bool FIsIdentityFile = false;
    TKind FKind = TKind::Other;
    int FDepth = 0; // below the calendar
    int FDeepest = 0;
    TTaskIdentity FEntry;  // the entry being read
    TContentLines FHeld;   // the component being read beside the entries, or nested in an entry
    TUidSet FUids;
    IIdentityEntries& FEntries;
    TContentLines& FOther;
};

std::size_t CountOf(std::string_view AText, std::string_view APart)
{
    std::size_t count = 0;
    // The search goes on behind each match by the length of APart, which therefore must not be
    // empty.
    for (std::size_t at = AText.find(APart); at != std::string_view::npos; at = AText.find(APart, at + APart.size()))
        ++count;
    return count;
}

// ---- writing ----------------------------------------------------------------

void AppendLines(std::string& AOut, const TContentLines& ALines)
{
    for (const std::string& line : ALines) AppendFoldedLine(AOut, line);
}

void AppendRecord(std::string& AOut, const TTaskFields& ARecord)
{
    const auto text = [&](std::string_view AName, const std::u16string& AValue) {
        // Empty texts and zero dates get no line; a missing line means the same when the entry is
        // read.
        if (!AValue.empty()) AppendFoldedLine(AOut, XPropertyLine(AName, WideToUtf8(AValue)));
    };
    const auto date = [&](std::string_view AName, TDateTime AValue) {
        if (AValue) AppendFoldedLine(AOut, XPropertyLine(AName, DateText(AValue)));
    };
    text(kName, ARecord.Name);
    text(kTitle, ARecord.Title);
    text(kDescription, ARecord.Description);
    date(kStart, ARecord.DateTimeStart);
    date(kEnd, ARecord.DateTimeEnd);
}

void AppendEntry(std::string& AOut, std::string_view AKind, const TTaskIdentity& AIdentity, bool AWithRecord)
{
    AppendFoldedLine(AOut, "BEGIN:" + std::string(AKind));
    // The UID and the VTODO must come before the other lines. Those may hold a second UID or
    // VTODO, and the reader takes the first of each, so another order would swap them on the next
    // reading.
    AppendFoldedLine(AOut, UidLine(AIdentity.Uid));
    if (AWithRecord) AppendRecord(AOut, AIdentity.Record);
    if (!AIdentity.Todo.Empty()) {
        for (const TContentLines& zone : AIdentity.Todo.Zones) AppendLines(AOut, zone);
        AppendLines(AOut, AIdentity.Todo.Lines);
    }
    AppendLines(AOut, AIdentity.Other);
    AppendFoldedLine(AOut, "END:" + std::string(AKind));
}

} // namespace

bool ReadIdentityFile(std::string_view AText, IIdentityEntries& AEntries, TContentLines& AOther)
{
    // The count is taken from the raw text and covers listed and unlisted entries alike; it is an
    // estimate for reserving room.
    TFileReader reader(AEntries, AOther, CountOf(AText, "BEGIN:X-ZM-"));
    ForEachContentLine(AText, [&reader](std::string_view ALine) { reader.Take(ALine); });
    return reader.IsIdentityFile();
}

TIdentityFile ReadIdentityFile(std::string_view AText)
{
    struct TCollected : IIdentityEntries {
        TIdentityFile File;
        void Listed(TTaskIdentity AIdentity) override { File.Listed.push_back(std::move(AIdentity)); }
        void Unlisted(TTaskIdentity AIdentity) override { File.Unlisted.push_back(std::move(AIdentity)); }
    } collected;
    collected.File.Listed.reserve(CountOf(AText, "BEGIN:X-ZM-TASK"));
    // Entries collected from a text that proves to be no identity file are thrown away here, so
    // the caller gets an empty result and not a partial one.
    if (!ReadIdentityFile(AText, collected, collected.File.Other)) return {};
    return std::move(collected.File);
}

std::string ListedEntryText(const TTaskIdentity& AIdentity)
{
    std::string text;
    AppendEntry(text, kListed, AIdentity, true);
    return text;
}

TLargeText WriteIdentityFile(const std::vector<std::string_view>& AListed, const std::vector<TTaskIdentity>& AUnlisted,
                             const TContentLines& AOther)
{
    std::string head;
    for (const char* line : {"BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//ZM//ZM_Tasks//RU", "X-ZM-IDENTITIES:1"})
        AppendFoldedLine(head, line);
    std::string tail;
    for (const TTaskIdentity& identity : AUnlisted) AppendEntry(tail, kUnlisted, identity, false);
    AppendLines(tail, AOther);
    AppendFoldedLine(tail, "END:VCALENDAR");
    // The full size is added up first, so the large text is allocated once and not copied as it
    // grows. The entries go in as they are, so each must be a complete text such as
    // ListedEntryText makes.
    std::size_t size = head.size() + tail.size();
    for (const std::string_view entry : AListed) size += entry.size();
    TLargeText text;
    text.reserve(size);
    text += head;
    for (const std::string_view entry : AListed) text += entry;
    text += tail;
    return text;
}

std::string WriteIdentityFile(const TIdentityFile& AFile)
{
    // The views passed on point into these strings, so all the texts are made before any view is
    // taken and stay alive until the call returns.
    std::vector<std::string> texts;
    texts.reserve(AFile.Listed.size());
    for (const TTaskIdentity& identity : AFile.Listed) texts.push_back(ListedEntryText(identity));
    return std::string(WriteIdentityFile(std::vector<std::string_view>(texts.begin(), texts.end()), AFile.Unlisted, AFile.Other));
}

#include "ical/IdentityFileText.h"

#include "ical/ComponentParts.h"
#include "ical/IcalParsing.h"
#include "platform/AnsiText.h"
#include "platform/Errors.h"

#include <algorithm>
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
    const auto text = [&] { return Utf8ToWide(XPropertyValue(ALine)); };
    if (SameNameIgnoringCase(name, kName)) ARecord.Name = text();
    else if (SameNameIgnoringCase(name, kTitle)) ARecord.Title = text();
    else if (SameNameIgnoringCase(name, kDescription)) ARecord.Description = text();
    else if (SameNameIgnoringCase(name, kStart)) ARecord.DateTimeStart = DateOf(XPropertyValue(ALine));
    else if (SameNameIgnoringCase(name, kEnd)) ARecord.DateTimeEnd = DateOf(XPropertyValue(ALine));
    else return false;
    return true;
}

TTaskIdentity ReadEntry(const TContentLines& ALines, const TComponentPart& AEntry)
{
    TTaskIdentity identity;
    for (const TComponentPart& part : PartsOf(ALines, AEntry)) {
        const std::string& line = ALines[part.First];
        if (part.Is("VTODO") && identity.Todo.Empty()) identity.Todo.Lines = LinesOf(ALines, part);
        else if (part.Is("VTIMEZONE")) identity.Todo.Zones.push_back(LinesOf(ALines, part));
        else if (part.IsComponent()) {
            const TContentLines lines = LinesOf(ALines, part);
            identity.Other.insert(identity.Other.end(), lines.begin(), lines.end());
        } else if (HasName(line, "UID") && identity.Uid.empty()) identity.Uid = UidOfLine(line);
        else if (!ReadRecordLine(line, identity.Record)) identity.Other.push_back(line);
    }
    if (identity.Todo.Empty()) identity.Todo.Zones.clear(); // zones of nothing
    return identity;
}

// The identity file line by line, in one pass that keeps only the component
// being read: the first line opens the VCALENDAR, and one of its properties
// says what it is. A file cut short keeps its whole entries; components nest
// by depth, whatever name an END gives.
class TFileReader {
public:
    void Take(std::string_view ALine)
    {
        if (FState != TState::Inside) {
            if (FState == TState::First)
                FState = HasName(ALine, "BEGIN") && ComponentNameOf(ALine) == "VCALENDAR" ? TState::Inside : TState::Done;
            return;
        }
        const bool begin = HasName(ALine, "BEGIN");
        const bool end = !begin && HasName(ALine, "END");
        if (FComponent.empty()) { // directly inside the calendar
            if (begin) {
                FComponent.emplace_back(ALine);
                FDepth = FDeepest = 1;
            } else if (end) {
                FState = TState::Done;
            } else {
                TakeProperty(ALine);
            }
            return;
        }
        FComponent.emplace_back(ALine);
        if (begin) FDeepest = std::max(FDeepest, ++FDepth);
        if (end && --FDepth == 0) {
            TakeComponent();
            FComponent.clear();
        }
    }

    TIdentityFile Result() { return FIsIdentityFile ? std::move(FFile) : TIdentityFile{}; }

private:
    void TakeProperty(std::string_view ALine)
    {
        if (HasName(ALine, kFormat)) FIsIdentityFile = true;
        if (HasName(ALine, "VERSION") || HasName(ALine, "PRODID") || HasName(ALine, kFormat)) return; // written anew
        FFile.Other.emplace_back(ALine);
    }

    void TakeComponent()
    {
        const TComponentPart part{ComponentNameOf(FComponent.front()), 0, FComponent.size() - 1};
        if (FDeepest > kMaxComponentDepth || !part.IsComponent()) return;
        const bool listed = part.Is(kListed);
        if (!listed && !part.Is(kUnlisted)) {
            FFile.Other.insert(FFile.Other.end(), FComponent.begin(), FComponent.end());
            return;
        }
        TTaskIdentity identity = ReadEntry(FComponent, part);
        if (identity.Uid.empty() || !FUids.insert(identity.Uid).second) return;
        if (!listed) identity.Record = {};
        (listed ? FFile.Listed : FFile.Unlisted).push_back(std::move(identity));
    }

    enum class TState : unsigned char { First, Inside, Done };
    TState FState = TState::First;
    bool FIsIdentityFile = false;
    TContentLines FComponent; // the component being read, BEGIN line first
    int FDepth = 0;
    int FDeepest = 0;
    std::unordered_set<std::string> FUids;
    TIdentityFile FFile;
};

// ---- writing ----------------------------------------------------------------

void AppendLines(std::string& AOut, const TContentLines& ALines)
{
    for (const std::string& line : ALines) AppendFoldedLine(AOut, line);
}

void AppendRecord(std::string& AOut, const TTaskFields& ARecord)
{
    const auto text = [&](std::string_view AName, const std::u16string& AValue) {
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

TIdentityFile ReadIdentityFile(std::string_view AText)
{
    TFileReader reader;
    ForEachContentLine(AText, [&reader](std::string_view ALine) { reader.Take(ALine); });
    return reader.Result();
}

std::string ListedEntryText(const TTaskIdentity& AIdentity)
{
    std::string text;
    AppendEntry(text, kListed, AIdentity, true);
    return text;
}

std::string WriteIdentityFile(const std::vector<std::string_view>& AListed, const std::vector<TTaskIdentity>& AUnlisted,
                              const TContentLines& AOther)
{
    std::string text;
    for (const char* line : {"BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//ZM//ZM_Tasks//RU", "X-ZM-IDENTITIES:1"})
        AppendFoldedLine(text, line);
    std::size_t size = text.size();
    for (const std::string_view entry : AListed) size += entry.size();
    text.reserve(size);
    for (const std::string_view entry : AListed) text += entry;
    for (const TTaskIdentity& identity : AUnlisted) AppendEntry(text, kUnlisted, identity, false);
    AppendLines(text, AOther);
    AppendFoldedLine(text, "END:VCALENDAR");
    return text;
}

std::string WriteIdentityFile(const TIdentityFile& AFile)
{
    std::vector<std::string> texts;
    texts.reserve(AFile.Listed.size());
    for (const TTaskIdentity& identity : AFile.Listed) texts.push_back(ListedEntryText(identity));
    return WriteIdentityFile(std::vector<std::string_view>(texts.begin(), texts.end()), AFile.Unlisted, AFile.Other);
}

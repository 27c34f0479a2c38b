#include "ical/IdentityFileText.h"

#include "ical/ComponentParts.h"
#include "ical/IcalParsing.h"
#include "platform/AnsiText.h"
#include "platform/Errors.h"

#include <set>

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

// The parts of the identity file's VCALENDAR: the first line opens it, and
// one of its properties says what it is. A file cut short keeps its whole entries.
std::vector<TComponentPart> IdentityCalendarParts(const TContentLines& ALines)
{
    if (ALines.empty() || !HasName(ALines.front(), "BEGIN") || ComponentNameOf(ALines.front()) != "VCALENDAR") return {};
    std::vector<TComponentPart> parts = PartsOf(ALines, 1, EndOfComponent(ALines, 0));
    for (const TComponentPart& part : parts)
        if (!part.IsComponent() && HasName(ALines[part.First], kFormat)) return parts;
    return {};
}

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
    TIdentityFile file;
    const TContentLines lines = UnfoldContentLines(AText);
    std::set<std::string> uids;
    for (const TComponentPart& part : IdentityCalendarParts(lines)) {
        const bool listed = part.Is(kListed);
        if (listed || part.Is(kUnlisted)) {
            TTaskIdentity identity = ReadEntry(lines, part);
            if (identity.Uid.empty() || !uids.insert(identity.Uid).second) continue;
            if (!listed) identity.Record = {};
            (listed ? file.Listed : file.Unlisted).push_back(std::move(identity));
            continue;
        }
        const std::string& line = lines[part.First];
        if (!part.IsComponent() && (HasName(line, "VERSION") || HasName(line, "PRODID") || HasName(line, kFormat)))
            continue; // written anew
        const TContentLines kept = LinesOf(lines, part);
        file.Other.insert(file.Other.end(), kept.begin(), kept.end());
    }
    return file;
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

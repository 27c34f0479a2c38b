/*
 * Reads VTODOs out of calendar text and writes them back as one VCALENDAR. Reading unfolds the
 * text and collects VTODOs and zones completely before joining them, so a VTIMEZONE may stand
 * after the VTODO that names it. Each VTODO then carries its own copies of the zones found for it,
 * and writing puts them ahead of the VTODOs. Components are kept as lines; libical is used for
 * single properties.
 */
#include "ical/CalendarText.h"

#include "ical/ComponentParts.h"
#include "ical/IcalParsing.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>

namespace {

inline constexpr const char* kProductId = "PRODID:-//ZM//ZM_Tasks//RU";

std::string TzidOfZone(const TContentLines& AZone)
{
    // The range leaves out the zone's own BEGIN and END. STANDARD and DAYLIGHT blocks come as
    // whole parts and are skipped, so only a TZID at the zone's own level counts.
    for (const TComponentPart& part : PartsOf(AZone, 1, AZone.size() - 1)) {
        if (part.IsComponent() || !HasName(AZone[part.First], "TZID")) continue;
        const TIcalPropertyPtr tzid = ParseProperty(AZone[part.First]);
        const char* text = tzid ? icalproperty_get_tzid(tzid.get()) : nullptr;
        return text ? text : "";
    }
    return {};
}

bool MayNameZone(std::string_view ALine)
{
    // A cheap test before the costlier parse. A SUMMARY containing "tzid=" passes it too, but its
    // parsed property then has no such parameter. Only the line is raised to upper case, so the
    // key must stay upper case.
    static constexpr std::string_view key = "TZID=";
    return std::search(ALine.begin(), ALine.end(), key.begin(), key.end(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) == b;
           }) != ALine.end();
}

// The TZIDs the parameters of the VTODO's lines name, nested ones included.
std::vector<std::string> ZonesNamedBy(const TContentLines& ATodo)
{
    std::vector<std::string> names;
    for (const std::string& line : ATodo) {
        if (!MayNameZone(line)) continue;
        const TIcalPropertyPtr property = ParseProperty(line);
        if (!property) continue;
        for (icalparameter* tzid = icalproperty_get_first_parameter(property.get(), ICAL_TZID_PARAMETER); tzid;
             tzid = icalproperty_get_next_parameter(property.get(), ICAL_TZID_PARAMETER))
            if (const char* name = icalparameter_get_tzid(tzid); name && std::find(names.begin(), names.end(), name) == names.end())
                names.emplace_back(name);
    }
    return names;
}

struct TCalendarParts {
    std::vector<TContentLines> Todos;
    std::map<std::string, TContentLines> Zones; // by TZID, the first of each
};

void Collect(const TContentLines& ALines, const std::vector<TComponentPart>& AParts, TCalendarParts& AOut)
{
    for (const TComponentPart& part : AParts) {
        if (!part.IsComponent()) continue;
        if (part.Is("VTODO")) {
            AOut.Todos.push_back(LinesOf(ALines, part));
        } else if (part.Is("VTIMEZONE")) {
            TContentLines zone = LinesOf(ALines, part);
            std::string tzid = TzidOfZone(zone);
            // emplace does nothing for a TZID already present, which keeps the first zone.
            if (!tzid.empty()) AOut.Zones.emplace(std::move(tzid), std::move(zone));
        } else {
            // Goes into containers such as VCALENDAR; a VTODO is taken whole and not searched. The
            // depth limit in PartsOf bounds this recursion.
            Collect(ALines, PartsOf(ALines, part), AOut);
        }
    }
}

// A UID made from a VTODO's own lines (and how many equal ones came before
// it), so the same text read again gives the same UIDs and an import of it
// again finds its tasks rather than adding them twice. UUID form, version 8.
std::string UidFromLines(const TContentLines& ALines, std::size_t AEqualBefore)
{
    // Changing the seeds, the mixing or its order gives VTODOs without UID new ones, and a
    // repeated import no longer finds their tasks.
    std::uint64_t halves[2] = {0xcbf29ce484222325ULL, 0x84222325cbf29ce4ULL}; // FNV-1a, two seeds
    const auto mix = [&](unsigned char AByte) {
        halves[0] = (halves[0] ^ AByte) * 0x100000001b3ULL;
        halves[1] = (halves[1] ^ static_cast<unsigned char>(AByte + 0x5b)) * 0x100000001b3ULL;
    };
    for (const std::string& line : ALines) {
        for (const char c : line) mix(static_cast<unsigned char>(c));
        // The line break is hashed too, so the lines "AB", "C" differ from "A", "BC".
        mix('\n');
    }
    for (const char c : std::to_string(AEqualBefore)) mix(static_cast<unsigned char>(c));
    std::array<std::uint8_t, 16> bytes{};
    // Low byte first: bytes 0 to 7 come from halves[0], 8 to 15 from halves[1]; byte 9 is
    // halves[1] shifted right by 8.
    for (std::size_t i = 0; i < 16; ++i) bytes[i] = static_cast<std::uint8_t>(halves[i / 8] >> (8 * (i % 8)));
    // Only the high four bits are replaced, so 0x3C becomes 0x8C; the next line replaces the top
    // two, so 0xFF becomes 0xBF.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x80); // version 8: made here
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return UuidText(bytes);
}

TVTodo TodoWithZones(TContentLines ALines, const std::map<std::string, TContentLines>& AZones,
                     std::map<TContentLines, std::size_t>& AWithoutUid)
{
    TVTodo todo{std::move(ALines), {}};
    for (const std::string& name : ZonesNamedBy(todo.Lines))
        if (const auto zone = AZones.find(name); zone != AZones.end()) todo.Zones.push_back(zone->second);
    if (UidOf(todo).empty()) {
        // The count is looked up under the lines as they were before the UID goes in: the first of
        // two equal VTODOs gets 0, the second 1.
        const TIcalPropertyPtr uid(icalproperty_new_uid(UidFromLines(todo.Lines, AWithoutUid[todo.Lines]++).c_str()));
        todo.Lines.insert(todo.Lines.begin() + 1, LineOf(uid.get()));
    }
    return todo;
}

} // namespace

TCalendarReading ReadCalendar(std::string_view AText)
{
    const TContentLines lines = UnfoldContentLines(AText);
    TCalendarParts parts;
    Collect(lines, PartsOf(lines, 0, lines.size()), parts);
    TCalendarReading reading;
    std::map<TContentLines, std::size_t> withoutUid;
    for (TContentLines& todo : parts.Todos)
        reading.Todos.push_back(TodoWithZones(std::move(todo), parts.Zones, withoutUid));
    if (reading.Todos.empty()) reading.Error = TCalendarError::NoTodo;
    return reading;
}

std::string WriteCalendar(const std::vector<TVTodo>& ATodos)
{
    std::string text;
    for (const char* line : {"BEGIN:VCALENDAR", "VERSION:2.0", kProductId}) AppendFoldedLine(text, line);
    std::vector<std::string> zonesWritten;
    for (const TVTodo& todo : ATodos)
        for (const TContentLines& zone : todo.Zones) {
            std::string tzid = TzidOfZone(zone);
            // Zones are matched by TZID alone, so of two different definitions under one TZID the
            // first is written.
            if (std::find(zonesWritten.begin(), zonesWritten.end(), tzid) != zonesWritten.end()) continue;
            zonesWritten.push_back(std::move(tzid));
            for (const std::string& line : zone) AppendFoldedLine(text, line);
        }
    for (const TVTodo& todo : ATodos)
        for (const std::string& line : todo.Lines) AppendFoldedLine(text, line);
    AppendFoldedLine(text, "END:VCALENDAR");
    return text;
}

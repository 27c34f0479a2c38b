#pragma once
// A VTODO as the mapping reads it: the values for the task, and the forms its
// dates came in, which a changed date keeps.
#include "ical/IcalDates.h"
#include "ical/TodoMapping.h"

#include <string_view>

namespace TodoProperty {
inline constexpr std::string_view Title = "SUMMARY";
inline constexpr std::string_view Description = "DESCRIPTION";
inline constexpr std::string_view Start = "DTSTART";
inline constexpr std::string_view End = "DUE";
inline constexpr std::string_view Duration = "DURATION";
inline constexpr std::string_view Name = "X-ZM-NAME";
inline constexpr std::string_view Uid = "UID";
} // namespace TodoProperty

struct TTodoView {
    TTodoReading Reading;
    TIcalDate Start;
    TIcalDate End;
    bool EndFromDuration = false; // the end is DTSTART + DURATION
};

TTodoView ViewOf(const TVTodo& ATodo, const TZoneTable& AZones);

// A text as the task file holds it: one line, in the code page in force.
std::u16string AsTaskFileHolds(std::string_view AUtf8);

#pragma once
// Calendar texts (.ics): every VTODO read out of one, and one VCALENDAR
// written for a list of them. Text in, text out; the files are the caller's.
#include "ical/VTodo.h"

#include <string>
#include <string_view>
#include <vector>

enum class TCalendarError {
    None,
    NoTodo, // nothing in the text is a VTODO (an empty text and garbage included)
};

struct TCalendarReading {
    std::vector<TVTodo> Todos; // in the order of the text
    TCalendarError Error = TCalendarError::None;
};

// Every whole VTODO of the text, wherever it lies (in one VCALENDAR or
// several, or alone), with the text's VTIMEZONEs its TZIDs name. Other
// components are passed over; a VTODO without its END is left out; one
// without UID gets one made from its lines, the same each time the text is
// read (equal VTODOs get different ones). Any bytes give a defined result.
[[nodiscard]] TCalendarReading ReadCalendar(std::string_view AText);

// One VCALENDAR (VERSION:2.0, PRODID) holding the zones the VTODOs brought
// (each TZID once) and the VTODOs in order; folded, CR LF line ends.
std::string WriteCalendar(const std::vector<TVTodo>& ATodos);

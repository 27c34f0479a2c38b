#pragma once
// The one mapping between a VTODO and a task's five values:
//
//   Title       <-> SUMMARY
//   Description <-> DESCRIPTION (line breaks read as blanks: the task file holds one line)
//   DateTimeStart <-> DTSTART
//   DateTimeEnd   <-> DUE (or DTSTART + DURATION when the VTODO has no DUE)
//   Name        <-> X-ZM-NAME
//
// Texts read as the task file's code page can hold them (a character it lacks
// becomes '?'). Dates read as local time: floating time as it stands, UTC and
// zoned time converted, a date alone as midnight; a date outside the years
// 0..3000 or none reads as the zero date, which means "no date".
//
// Written, a field the user did not change keeps its line exactly as it was
// (emoji, line breaks, zone and all); a changed one replaces every line of its
// property at the place of the first, in the form the old value had (the same
// TZID, UTC, a date alone while the new value is midnight, else floating
// local time). Every other property and component goes out unchanged.
// The zero date is never written. DUE is never before DTSTART: a task whose
// end is before its start goes out with DUE at the start (the task keeps its
// values). DTSTART and DUE go out with the same value type: when one needs a
// time of day, a date alone in the other is written as floating midnight.
// DURATION stays while neither date changed; after that, DUE says the end.
#include "frames/TaskFields.h"
#include "ical/VTodo.h"

#include <ctime>
#include <string>

// What a VTODO says for the task list.
struct TTodoReading {
    std::string Uid;    // empty when the VTODO has none
    TTaskFields Fields; // as the task file, in the code page in force, can hold them
    bool Listed = true; // false for STATUS:COMPLETED and STATUS:CANCELLED: kept, never shown
};

TTodoReading ReadTodo(const TVTodo& ATodo);

// The VTODO to write for a task: ALastKnown with the fields the user changed
// replaced, or, without one, a new VTODO (UID AUid, or a new one when it is
// empty; DTSTAMP at AStamp; the task's non-empty fields). A last known VTODO
// keeps its own UID, and gets a new one when it has none.
TVTodo WriteTodo(const TTaskFields& ATask, const TVTodo* ALastKnown, const std::string& AUid = {},
                 std::time_t AStamp = std::time(nullptr));

#pragma once
// Tasks in and out of iCalendar texts, through the task list's door and the
// identities' registry. An import takes every VTODO of a text: a UID the
// list knows updates its task, any other listed VTODO is a new task, and a
// completed or cancelled one is kept aside (never listed, never brought back
// as new; a listed task it names leaves the list). The changes of the list go
// in as one batch from TChangeSource::Import: saved and undone as one step.
// The VTODO is kept as the task's last known one, so an export gives back
// what came, except what the user changed here. A VTODO the last import
// already brought changes nothing, so importing a file again changes nothing.
#include "identity/TaskIdentities.h"
#include "ical/CalendarText.h"

#include <cstddef>
#include <string>
#include <string_view>

struct [[nodiscard]] TImportReport {
    TCalendarError Error = TCalendarError::None; // not None: nothing was changed
    std::size_t Added = 0;     // new tasks in the list
    std::size_t Updated = 0;   // tasks whose values changed, or that left the list as completed or cancelled
    std::size_t Unchanged = 0; // tasks already as the text has them
    std::size_t Completed = 0; // completed or cancelled VTODOs kept aside (not listed)
    bool Ok() const { return Error == TCalendarError::None; }
};

TImportReport ImportCalendar(std::string_view AText, TTaskListModel& AModel, TTaskIdentities& AIdentities);

struct TExportResult {
    std::string Text;        // one VCALENDAR
    std::size_t Written = 0; // VTODOs in it: every listed task, in list order
};

// Each task as its last known VTODO with what the user changed written in
// (WriteTodo), or a new VTODO under the task's UID.
TExportResult ExportCalendar(const TTaskListModel& AModel, const TTaskIdentities& AIdentities);

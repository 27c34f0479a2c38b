#pragma once
// Import and export of .ics files as jobs of the program object: the same
// for the window's menu, the command line and a job the command line hands to
// a running window. The file named is only ever read or written as a data
// file (never run, never a FIFO or a device); a failure leaves the tasks as
// they were and says why in one line.
#include "app/zmProgramTasks.h"

#include <string>

enum class TCalendarJobKind { Import, Export };

struct TCalendarJob {
    TCalendarJobKind Kind = TCalendarJobKind::Import;
    std::string Path; // the .ics file, absolute (a job may be run from another folder)
};

// The command line's exit codes (as sysexits.h has them, apart from the
// window's 1 to 3), also handed back by a running window.
namespace CalendarExit {
inline constexpr int Done = 0;
inline constexpr int Usage = 64;       // the switch without a file, or two jobs at once
inline constexpr int NoTodo = 65;      // nothing in the file is a VTODO
inline constexpr int Unreadable = 66;  // the .ics file to import is missing, unreadable or too large
inline constexpr int NotWritten = 73;  // the .ics file to export to could not be written
inline constexpr int TasksFailed = 74; // the task file could not be read or written
inline constexpr int NoAnswer = 75;    // a running session keeps the task file and did not answer
} // namespace CalendarExit

struct TCalendarJobResult {
    int ExitCode = CalendarExit::Done;
    std::string Line;     // what was done, or why not: one line, UTF-8
    bool Changed = false; // the tasks or their identities changed and are to be saved
};

// Runs AJob on the program's tasks (loaded), through the task list's door.
// Saving is the caller's: the window's saving side, or SaveCalendarJob.
TCalendarJobResult RunCalendarJob(TZMProgramTasks& AProgram, const TCalendarJob& AJob);

// A save after the job (SaveCalendarJob's, or the window's): a failure turns
// the result into one.
void NoteCalendarSave(TZMProgramTasks& AProgram, const TTaskSaveResult& ASaved, TCalendarJobResult& AResult);

// Without a window, after RunCalendarJob changed something: an import's
// tasks to the task file and the side file, an export's new identities to
// the side file alone. A failure to write turns the result into one.
void SaveCalendarJob(TZMProgramTasks& AProgram, const TCalendarJob& AJob, TCalendarJobResult& AResult);

// The largest .ics file read: far beyond any task list, short of a memory's worth.
inline constexpr std::size_t kLargestCalendarFile = std::size_t{256} << 20;

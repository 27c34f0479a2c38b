#pragma once
// `ZM_Tasks --import FILE.ics` and `ZM_Tasks --export FILE.ics`: the job on
// the task file of the current folder (or, with --data-home, of the data
// folder), without a window. It prints one line, on stdout what was done, on
// stderr why nothing was, and ends with CalendarExit's code. When a session
// keeps that task file, the job is handed to its window, whose answer is
// printed, and the file is left to it.
#include "app/CalendarJob.h"

#include <QByteArray>

#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kImportSwitch = "--import";
inline constexpr const char* kExportSwitch = "--export";

struct TCalendarCommand {
    std::optional<TCalendarJob> Job; // its path made absolute in the folder the program started in
    std::string Error;               // the switches are not a job the program can run
    bool Asked() const { return Job || !Error.empty(); }
};

// The job the parameters after the program path ask for, if any.
TCalendarCommand ParseCalendarCommand(const std::vector<std::string>& AParams);

// Runs the command (a QCoreApplication must exist): the exit code.
int RunCalendarCommand(const TCalendarCommand& ACommand, bool ADataHome);

// A job and its answer as they go between two sessions.
QByteArray EncodeCalendarJob(const TCalendarJob& AJob);
std::optional<TCalendarJob> DecodeCalendarJob(const QByteArray& ABytes);
QByteArray EncodeCalendarAnswer(const TCalendarJobResult& AResult);
TCalendarJobResult DecodeCalendarAnswer(const QByteArray& ABytes);

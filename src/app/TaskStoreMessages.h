#pragma once
// What the user is told about the task file, in the program's words: the
// path, the system's reason and where the tasks are now.
#include "app/zmProgramTasks.h"

#include <QString>

// Everything one load has to say, as one text; empty when it has nothing.
QString LoadReportText(const TTaskLoadReport& AReport, const std::string& AFullPath,
                       const std::string& AEmergencyFolder);
// A save that did not reach the file: why, and where the tasks went.
QString SaveFailureText(const TTaskSaveResult& AReport, const std::string& AFullPath);
// A save that found the file changed on disk: where that version was kept.
QString ConflictText(const TTaskSaveResult& AReport, const std::string& AFullPath);

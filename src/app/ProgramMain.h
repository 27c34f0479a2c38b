#pragma once
// The program's run from the command line to the exit code, so a test driver
// runs exactly what the program runs, with a script of its own.
#include <functional>

class TfmMain;

// What a driver does once the window is shown; the program itself has none.
using TStartedScript = std::function<void(TfmMain&)>;

// main() of ZM_Tasks: the exit code is decided after the session's last save.
int RunTasksProgram(int argc, char* argv[], const TStartedScript& AStarted = {});

#pragma once
// What the process knows about itself.
#include <string>
#include <vector>

// Full path of the running program file (/proc/self/exe), in UTF-8.
std::string ProgramFilePath();
// The command-line parameters after the program path (/proc/self/cmdline).
std::vector<std::string> CommandLineParams();

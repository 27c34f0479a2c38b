#pragma once
// `ZM_Tasks --help` (or -h): what the switches do and where the program
// keeps its files, printed before anything else happens, so it needs no
// display and touches no folder.
#include <string>
#include <vector>

// Whether a parameter after the program path is -h or --help.
bool AsksForHelp(const std::vector<std::string>& AParams);

// The text --help prints, UTF-8.
std::string HelpText();

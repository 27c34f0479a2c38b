#pragma once
// The menu entry starts the program with kDataHomeSwitch: whatever folder the
// desktop starts it in, its task file is then DataBase/tasks.txt in the
// user's data folder ($XDG_DATA_HOME/ZM_Tasks/, else ~/.local/share/ZM_Tasks/),
// so a start from the menu always finds the same tasks.
#include <QString>

#include <string>
#include <vector>

inline constexpr const char* kDataHomeSwitch = "--data-home";

bool HasDataHomeSwitch(const std::vector<std::string>& AParams);

// Makes the data folder (mode 0700, as the user's data is private) when it is
// missing and makes it the current directory. 0, or the errno of the failure.
// AFolder names the folder, empty when no home folder is known.
[[nodiscard]] int EnterDataHome(std::string& AFolder);

// What the user is told when the data folder cannot be entered.
QString DataHomeFailureText(const std::string& AFolder, int AErrno);

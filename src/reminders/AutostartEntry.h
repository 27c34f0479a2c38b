#pragma once
// The desktop's autostart entry that starts the program at login (the
// "start at login" setting): a desktop entry in the user's autostart folder,
// $XDG_CONFIG_HOME/autostart/ (~/.config/autostart/ when unset), named as the
// menu entry.
#include <string>

struct [[nodiscard]] TAutostartResult {
    bool Ok = true;
    std::string Path;   // the entry's file, empty when no home folder is known
    std::string Reason; // why it failed
};

// The entry's file, empty when no home folder is known.
std::string AutostartEntryPath();

// The entry that starts AProgram with the user's data folder, as the menu
// entry does. Empty when AProgram cannot be named in an entry: not an
// absolute path, not UTF-8, or holding a control character.
std::string AutostartEntryText(const std::string& AProgram);

// Writes the entry (replacing it all or nothing), making its folder when missing.
TAutostartResult WriteAutostartEntry(const std::string& AProgram);
// Removes the entry; none there is no failure.
TAutostartResult RemoveAutostartEntry();
// Writes or removes the entry as the setting says.
TAutostartResult ApplyStartAtLogin(bool AStartAtLogin, const std::string& AProgram);

#pragma once
// Where the tasks go when their file cannot be written: one copy per session
// in the user's state folder, named with the time it was first needed and
// replaced all or nothing at every later need, so a long failing session
// leaves one file, not hundreds.
#include <string>
#include <string_view>

class TEmergencyCopy {
public:
    // AFolder ends in '/'; by default the program's state folder.
    explicit TEmergencyCopy(std::string AFolder = DefaultFolder());

    static std::string DefaultFolder(); // $XDG_STATE_HOME/ZM_Tasks/, or ~/.local/state/ZM_Tasks/

    // Writes ABytes as the copy; 0 or the errno of the failure. Path() names
    // the copy from the first attempt on.
    [[nodiscard]] int Write(std::string_view ABytes);
    const std::string& Path() const { return FPath; }
    const std::string& Folder() const { return FFolder; }

private:
    // Claims a free dated name for this session's copy.
    int ClaimName();

    std::string FFolder;
    std::string FPath;
    bool FClaimed = false;
};

#pragma once
// The keys of the main window's commands, in one table: the window binds
// them, its hints and the help show them. The postponing keys take Shift,
// since Qt's standard keys already use Ctrl+H (Replace) and Ctrl+D (Delete
// on X11).
#include <string>

struct TCommandKeys {
    // Keys the list takes while it has the focus, as shown ("Enter").
    const char* ListKeys;
    // Keys of the whole window, in Qt's portable key text ("Ins; Ctrl+N").
    const char* Shortcuts;
};

inline constexpr TCommandKeys kNewKeys{"", "Ins; Ctrl+N"};
inline constexpr TCommandKeys kEditKeys{"Enter", "F2"};
inline constexpr TCommandKeys kDeleteKeys{"", "Del"};
inline constexpr TCommandKeys kHourKeys{"", "Ctrl+Shift+H"};
inline constexpr TCommandKeys kDayKeys{"", "Ctrl+Shift+D"};
inline constexpr TCommandKeys kAboutKeys{"", "F1"};
inline constexpr TCommandKeys kUndoKeys{"", "Ctrl+Z"};
inline constexpr TCommandKeys kRedoKeys{"", "Ctrl+Shift+Z; Ctrl+Y"};
inline constexpr TCommandKeys kSyncKeys{"", "F5"};

// The keys as people read them: "Enter, F2"; empty for none.
std::string ShownKeys(const TCommandKeys& AKeys);

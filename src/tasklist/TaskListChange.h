#pragma once
// What the task list announces: which rows a change touched, how, and where
// it came from, before and after the change, so a view updates only those
// rows and the saving side learns of every change.
#include <cstdint>

// Who made a change.
enum class TChangeSource : std::uint8_t {
    Load,     // the task file was read: the whole list is new
    User,     // a command of the window (undo and redo included)
    Import,   // tasks taken in from a file
    Sync,     // tasks brought by a sync with a server
    Reminder, // an action of a reminder's notice
};

struct TTaskListChange {
    enum class TKind : std::uint8_t {
        Inserted, // rows Row .. Row+Count-1 are new
        Removed,  // rows Row .. Row+Count-1 (numbered as before) are gone
        Changed,  // the values of rows Row .. Row+Count-1 changed
        Reset,    // everything may have changed (a load)
    };
    TKind Kind;
    int Row = 0;
    int Count = 0;
    TChangeSource Source = TChangeSource::User;

    bool operator==(const TTaskListChange&) const = default;
};

// Told of every change of the list, on the thread that made it (the
// user-interface thread). An observer only looks: it neither throws nor
// changes the list while it is told, and it leaves (RemoveObserver) before
// the list goes.
class TTaskListObserver {
public:
    // Before the change: the rows are still as they were.
    virtual void TasksChanging(const TTaskListChange& AChange) noexcept {}
    // After it.
    virtual void TasksChanged(const TTaskListChange& AChange) noexcept = 0;

protected:
    ~TTaskListObserver() = default;
};

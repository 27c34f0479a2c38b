#pragma once
// What the identity side file (DataBase/tasks.ids) keeps for the tasks of the
// task file, whose own format has no room for it.
#include "frames/TaskFields.h"
#include "ical/VTodo.h"

#include <string>
#include <vector>

struct TTaskIdentity {
    std::string Uid;
    TTaskFields Record;  // the task-file record's values as last saved, to find it again (listed tasks)
    TVTodo Todo;         // the last VTODO known for the task; empty while it has none
    TContentLines Other; // lines of its entry this build does not read (later state), kept as they came

    bool operator==(const TTaskIdentity&) const = default;
};

struct TIdentityFile {
    std::vector<TTaskIdentity> Listed;   // one per task-file record, in the file's order
    std::vector<TTaskIdentity> Unlisted; // completed and cancelled VTODOs, kept so they never come back as new
    TContentLines Other;                 // lines outside the entries this build does not read, kept as they came

    bool operator==(const TIdentityFile&) const = default;
};

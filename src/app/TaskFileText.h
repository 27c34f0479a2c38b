#pragma once
// The task file's text made from a task list: the count line, six lines per
// task (a separator, Name, Title, Description, DateTimeStart, DateTimeEnd),
// then the records that did not load, as they were read.
//
// The text of a long list is made after every command, so each task's record
// is kept as bytes beside the task and its change stamp: the next text copies
// the records of the tasks that did not change and encodes only the others.
// Kept records hold for the regional settings and the code page they were
// made with; under others every record is made afresh. A text is never
// written over while a snapshot of it is held.
#include "platform/RegionalSettings.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TAITask;
class TAITaskList;

// A record that did not load, its six lines as read without their line ends.
using TTaskFileRecord = std::array<std::string, 6>;

// One task's record appended to AOut, as the file has it.
void AppendTaskRecord(std::string& AOut, const TAITask& ATask);

// One text's bytes and the records kept in it.
struct TTaskFileRoom;

// A text made by TTaskFileText: it stays as it is while the snapshot is
// held, on whatever thread holds it, so a writer can write it while the next
// text is made.
class TTaskFileSnapshot {
public:
    TTaskFileSnapshot() = default;
    std::string_view Text() const;
    explicit operator bool() const { return static_cast<bool>(FRoom); }

private:
    friend class TTaskFileText;
    explicit TTaskFileSnapshot(std::shared_ptr<const TTaskFileRoom> ARoom) : FRoom(std::move(ARoom)) {}

    std::shared_ptr<const TTaskFileRoom> FRoom;
};

class TTaskFileText {
public:
    TTaskFileText();

    // The text of AList's tasks followed by AUnloaded's records. It is made
    // in a room no snapshot holds, copying the records of the last text
    // (read only, so a writer may be reading it meanwhile).
    TTaskFileSnapshot Make(const TAITaskList& AList, const std::vector<TTaskFileRecord>& AUnloaded);

    // How many records the last Make encoded, rather than copied.
    std::size_t Encoded() const { return FEncoded; }

private:
    class TWriter;
    class TRooms;

    // The last text's records still hold under the settings in force.
    bool KeptRecordsHold() const;

    std::shared_ptr<TRooms> FRooms; // shared with the snapshots, which hand their room back
    std::shared_ptr<const TTaskFileRoom> FLast;
    std::string FPiece; // records encoded, on their way into a room
    TFormatSettings FSettings;
    std::string FCodePage;
    std::size_t FEncoded = 0;
};

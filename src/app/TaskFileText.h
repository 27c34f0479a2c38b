#pragma once
// The task file's text made from a task list: the count line, six lines per
// task (a separator, Name, Title, Description, DateTimeStart, DateTimeEnd),
// then the records that did not load, as they were read.
//
// The text of a long list is made after every command, so each task's record
// is kept as bytes beside the task and its change stamp: the next text copies
// the records of the tasks that did not change and encodes only the others.
// Kept records hold for the regional settings and the code page they were
// made with; under others every record is made afresh.
#include "platform/LargePages.h"
#include "platform/RegionalSettings.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TAITask;
class TAITaskList;

// A record that did not load, its six lines as read without their line ends.
using TTaskFileRecord = std::array<std::string, 6>;

// One task's record appended to AOut, as the file has it.
void AppendTaskRecord(std::string& AOut, const TAITask& ATask);

class TTaskFileText {
public:
    // The text of AList's tasks followed by AUnloaded's records. It stays as
    // it is until the call after next: two rooms take turns, and each text is
    // made from the records kept in the other one.
    std::string_view Make(TAITaskList& AList, const std::vector<TTaskFileRecord>& AUnloaded);

    // How many records the last Make encoded, rather than copied.
    std::size_t Encoded() const { return FEncoded; }

private:
    // One task's record in a room's text. The task is only compared, never
    // followed: it may be gone, and its memory may hold another task, which
    // has another stamp.
    struct TKeptRecord {
        const TAITask* Task;
        std::uint64_t Stamp;
        std::size_t Offset;
        std::size_t Length;
    };
    // Megabytes for long lists, in large pages: the first texts of a
    // session fill them.
    struct TRoom {
        std::basic_string<char, std::char_traits<char>, TLargePageAllocator<char>> Text;
        std::vector<TKeptRecord, TLargePageAllocator<TKeptRecord>> Records;
    };
    class TWriter;

    // The previous text's records still hold under the settings in force.
    bool KeptRecordsHold() const;

    std::array<TRoom, 2> FRooms;
    std::size_t FLast = 0; // the room of the last text
    std::string FPiece;    // records encoded, on their way into a room
    TFormatSettings FSettings;
    std::string FCodePage;
    std::size_t FEncoded = 0;
};

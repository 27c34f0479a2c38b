#pragma once
// The task file: line 1 the number of records N, then six lines per record:
// a separator (ignored when read), Name, Title, Description, DateTimeStart and
// DateTimeEnd, the texts in the ANSI code page, the date-times in the regional
// format. Lines are written with CR LF and read up to LF with an optional CR.
#include "app/FileStore.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

class TAITaskList;

// A record that did not load (a date-time that does not convert): its six
// lines as read, without their line ends. It is written back unchanged, so a
// record the program cannot read is never lost.
using TTaskFileRecord = std::array<std::string, 6>;

class TTaskFile {
public:
    explicit TTaskFile(std::string APath);

    const std::string& Path() const { return FPath; }
    // Where the previous file is kept each time the file is replaced.
    std::string BackupPath() const { return FPath + ".bak"; }

    // Appends the file's tasks to AList and keeps the records that do not
    // load. A file that cannot be opened loads nothing; when it exists but
    // cannot be read, Save refuses to replace it. A failure while reading an
    // opened file raises std::system_error.
    void Load(TAITaskList& AList);
    // Replaces the file with AList's tasks followed by the kept records,
    // creating the folder when it is missing. All or nothing.
    TFileResult Save(TAITaskList& AList);

    // The records Load could not turn into tasks, in file order.
    const std::vector<TTaskFileRecord>& Unloaded() const { return FUnloaded; }

    // The text form on its own, for the store and its tests.
    static void ParseText(std::string_view AText, TAITaskList& AList, std::vector<TTaskFileRecord>& AUnloaded);
    static std::string BuildText(TAITaskList& AList, const std::vector<TTaskFileRecord>& AUnloaded);

private:
    std::string FPath;
    std::vector<TTaskFileRecord> FUnloaded;
    int FUnreadable = 0; // errno of a file that exists but could not be read
};

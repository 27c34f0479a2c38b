#pragma once
// What the iCalendar tests share: the test data folder, an unfolding of their
// own to check the module's output against, the time zone and the code page
// pinned for one test.
#include "Command.h"
#include "ScopedEnv.h"
#include "platform/AnsiText.h"

#include <ctime>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

inline std::filesystem::path IcalTestData(const std::string& AName)
{
    return std::filesystem::path(ZM_ICAL_TEST_DATA) / AName;
}

// RFC 5545 unfolding, written apart from the module: a line end followed by
// a blank or a tab is removed; lines end at LF with an optional CR.
inline std::vector<std::string> ReferenceUnfold(const std::string& AText)
{
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < AText.size(); ++i) {
        const bool crlf = AText.compare(i, 2, "\r\n") == 0;
        if (crlf || AText[i] == '\n') {
            const std::size_t next = i + (crlf ? 2 : 1);
            if (next < AText.size() && (AText[next] == ' ' || AText[next] == '\t')) {
                i = next;
                continue;
            }
            lines.push_back(line);
            line.clear();
            i = next - 1;
            continue;
        }
        line.push_back(AText[i]);
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// TZ set for the test, and the C library told.
class TPinnedZone {
public:
    explicit TPinnedZone(const char* AZone) : FZone(std::in_place, "TZ", AZone) { tzset(); }
    ~TPinnedZone()
    {
        FZone.reset();
        tzset();
    }
    TPinnedZone(const TPinnedZone&) = delete;
    TPinnedZone& operator=(const TPinnedZone&) = delete;

private:
    std::optional<TScopedEnv> FZone;
};

class TCodePageScope {
public:
    explicit TCodePageScope(const std::string& AName) : FPrevious(AnsiCodePageName()) { SetAnsiCodePage(AName); }
    ~TCodePageScope() { SetAnsiCodePage(FPrevious); }
    TCodePageScope(const TCodePageScope&) = delete;
    TCodePageScope& operator=(const TCodePageScope&) = delete;

private:
    std::string FPrevious;
};

// A test name from a table row's meaning.
inline std::string RowName(const std::string& AMeaning)
{
    std::string name;
    for (const char c : AMeaning) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// The VTODOs of a text as the reference unfolding gives them.
inline std::vector<std::vector<std::string>> TodoBlocks(const std::string& AText)
{
    std::vector<std::vector<std::string>> blocks;
    bool inside = false;
    for (const std::string& line : ReferenceUnfold(AText)) {
        if (line == "BEGIN:VTODO") {
            inside = true;
            blocks.emplace_back();
        }
        if (inside) blocks.back().push_back(line);
        if (line == "END:VTODO") inside = false;
    }
    return blocks;
}

// The VTODO's lines without its own lines of the properties named (an
// alarm's DESCRIPTION stays when the comment was edited).
inline std::vector<std::string> Without(const std::vector<std::string>& ALines, const std::set<std::string>& ANames)
{
    std::vector<std::string> kept;
    int depth = 0;
    for (const std::string& line : ALines) {
        const std::string name = line.substr(0, line.find_first_of(";:"));
        if (name == "END") --depth;
        if (!(depth == 1 && ANames.count(name))) kept.push_back(line);
        if (name == "BEGIN") ++depth;
    }
    return kept;
}


// Python's icalendar, Debian's own (/usr/bin/python3), is there.
inline bool HasPythonIcalendar()
{
    return RunCommand({"/usr/bin/python3", "-c", "import icalendar"}).Succeeded();
}

// Python's icalendar reads every .ics of AFolder, with each VTODO's summary
// and dates: "read <files> files <todos> todos\n" when it can.
inline TCommandResult PythonIcalendarReads(const std::filesystem::path& AFolder)
{
    const char* script = R"(
import glob, sys, icalendar
names = sorted(glob.glob(sys.argv[1] + '/*.ics'))
todos = 0
for name in names:
    with open(name, 'rb') as f:
        calendar = icalendar.Calendar.from_ical(f.read())
    for todo in calendar.walk('VTODO'):
        str(todo.get('summary', '')); todo.decoded('dtstart', None); todo.decoded('due', None)
        todos += 1
print('read', len(names), 'files', todos, 'todos')
)";
    return RunCommand({"/usr/bin/python3", "-c", script, AFolder.string()});
}

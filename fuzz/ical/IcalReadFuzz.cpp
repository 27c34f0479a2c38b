// Any text read as a calendar and as an identity file, then mapped and
// written again. Checks: no crash or sanitizer finding, every VTODO read has
// a UID, an unedited VTODO is written back as it came (unless its DUE is
// before its DTSTART, which is never written), and an identity file, once
// written, reads back and writes the same (libical drops blanks at the end of
// a line, so the first writing may lose some).
#include "ical/CalendarText.h"
#include "ical/IdentityFileText.h"
#include "ical/IdentityMatching.h"
#include "ical/TodoMapping.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void Check(bool ACondition, const char* AWhat)
{
    if (ACondition) return;
    std::fprintf(stderr, "ical fuzz: %s\n", AWhat);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* AData, unsigned long ASize)
{
    const std::string_view text(reinterpret_cast<const char*>(AData), ASize);
    const TCalendarReading calendar = ReadCalendar(text);
    std::vector<TTaskFields> tasks;
    for (const TVTodo& todo : calendar.Todos) {
        Check(!UidOf(todo).empty(), "a VTODO read without UID");
        const TTaskFields listed = ReadTodo(todo).Fields;
        const bool endBeforeStart = listed.DateTimeStart && listed.DateTimeEnd && listed.DateTimeEnd < listed.DateTimeStart;
        Check(endBeforeStart || WriteTodo(listed, &todo) == todo, "an unedited VTODO written anew");
        TTaskFields edited = listed;
        edited.Title += u"!";
        edited.DateTimeEnd += 1;
        (void)WriteTodo(edited, &todo);
        tasks.push_back(listed);
    }
    (void)WriteCalendar(calendar.Todos);
    TIdentityFile identities = ReadIdentityFile(text);
    TIdentityMatch matched = MatchIdentities(identities.Listed, tasks);
    for (std::size_t i = 0; i < tasks.size(); ++i) matched.Listed[i].Record = tasks[i];
    identities.Listed = std::move(matched.Listed);
    const std::string written = WriteIdentityFile(ReadIdentityFile(WriteIdentityFile(identities)));
    Check(WriteIdentityFile(ReadIdentityFile(written)) == written, "an identity file does not read back as written");
    return 0;
}

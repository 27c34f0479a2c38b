#pragma once
// iCalendar content lines, unfolded and folded by libical. A line is kept
// unfolded and without its line end, byte for byte as it came (UTF-8), so
// what this program does not read goes back out exactly as it was.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

using TContentLines = std::vector<std::string>;

// The content lines of an iCalendar text as libical unfolds them (a line end
// followed by a blank or a tab joins two lines; CR LF and LF alike). Empty
// lines and NUL bytes are left out, and so is a UTF-8 byte order mark at the start.
TContentLines UnfoldContentLines(std::string_view AText);
// The same lines handed one by one to AEach, kept by nobody: a reader of a
// large text holds only what it wants of it.
void ForEachContentLine(std::string_view AText, const std::function<void(std::string_view)>& AEach);

// ALine as libical folds it (no line longer than 75 octets, CR LF ends),
// otherwise byte for byte. A line without ':' is no content line and is left out.
// A short line libical would leave as it stands takes the short cut of
// PlainLines.h; the ByLibical form never does.
void AppendFoldedLine(std::string& AOut, std::string_view ALine);
void AppendFoldedLineByLibical(std::string& AOut, std::string_view ALine);

// The property name of a line: what stands before its first ';' or ':'.
std::string_view LineName(std::string_view ALine);
// Whether the line's property name is AName, compared without regard to case
// as names are in iCalendar.
bool HasName(std::string_view ALine, std::string_view AName);
bool SameNameIgnoringCase(std::string_view A, std::string_view B);
// Names are ASCII: no locale may turn another byte into a letter of one.
constexpr char AsciiUpper(char A)
{
    return A >= 'a' && A <= 'z' ? static_cast<char>(A - 'a' + 'A') : A;
}

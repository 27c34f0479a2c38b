#pragma once
// The short cut for the side file's many plain lines: a property line
// shorter than libical's fold width whose value holds nothing libical would
// escape, trim or fold is written and read back by libical exactly as it
// stands, so such a line skips libical's parser and writer. Every other line
// goes through libical; each answer here is the one libical gives, or none
// when only libical can tell.
#include <optional>
#include <string>
#include <string_view>

// libical writes a line up to this long as it stands: with its CR LF it
// stays under the 75 octets where libical folds.
inline constexpr std::size_t kLongestUnfolded = 72;

// What kind of value a name holds: an X- property's own text, or iCalendar
// TEXT (UID), where libical also escapes ',' and ';'.
enum class TPlainKind : unsigned char { XText, Text };

// "AName:AValue" when libical would write exactly that for AValue.
std::optional<std::string> PlainPropertyLine(std::string_view AName, std::string_view AValue, TPlainKind AKind);
// The value of a line "AName:value" when libical would read exactly that
// from it; AName in the case the program writes it.
std::optional<std::string_view> PlainPropertyValue(std::string_view ALine, std::string_view AName, TPlainKind AKind);
// Whether libical folds ALine into exactly ALine and CR LF.
bool FoldsAsItStands(std::string_view ALine);

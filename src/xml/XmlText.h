#pragma once
// Text routines of the parser and the writer. A blank is U+0020 only.
#include <string>
#include <string_view>

enum TTrimFlag : unsigned {
    tfLeadingBlanks = 1,
    tfTrailingBlanks = 2,
    tfBlankRuns = 4,
};
using TTrimFlags = unsigned;

// Removes blanks at the ends (flags 1 and 2), shrinks runs of blanks to one
// (flag 4), and always removes CR LF pairs at either end, until nothing changes.
// A lone CR or LF stays.
void TrimText(std::u16string& AText, TTrimFlags AFlags);
// The same for flags 1 and 2 only, as a view into AText.
std::u16string_view TrimTextEnds(std::u16string_view AText, TTrimFlags AFlags);
// Shrinks every run of blanks to a single blank.
std::u16string CollapseBlankRuns(std::u16string_view AText);

// "&lt;" becomes "<" and "&gt;" becomes ">"; every other "&" stays as it is.
std::u16string DecodeText(std::u16string_view AText);
void AppendDecodedText(std::u16string& AOut, std::u16string_view AText);

// "<" becomes "&lt;" and ">" becomes "&gt;"; nothing else changes.
std::u16string EncodeText(std::u16string_view AText);
void AppendEncodedText(std::u16string& AOut, std::u16string_view AText);

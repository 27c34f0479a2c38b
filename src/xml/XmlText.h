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
template <class S>
void AppendDecodedText(S& AOut, std::u16string_view AText)
{
    std::size_t done = 0;
    for (std::size_t amp = AText.find(u'&'); amp != std::u16string_view::npos; amp = AText.find(u'&', amp + 1)) {
        if (amp + 4 > AText.size()) break;
        if (AText[amp + 3] != u';' || AText[amp + 2] != u't') continue;
        const char16_t first = AText[amp + 1];
        if (first != u'l' && first != u'g') continue;
        AOut.append(AText.substr(done, amp - done));
        AOut += first == u'l' ? u'<' : u'>';
        done = amp + 4;
        amp += 3;
    }
    AOut.append(AText.substr(done));
}

// "<" becomes "&lt;" and ">" becomes "&gt;"; nothing else changes.
std::u16string EncodeText(std::u16string_view AText);
template <class S>
void AppendEncodedText(S& AOut, std::u16string_view AText)
{
    std::size_t done = 0;
    for (std::size_t i = 0; i < AText.size(); ++i) {
        const char16_t c = AText[i];
        if (c != u'<' && c != u'>') continue;
        AOut.append(AText.substr(done, i - done));
        AOut += c == u'<' ? u"&lt;" : u"&gt;";
        done = i + 1;
    }
    AOut.append(AText.substr(done));
}

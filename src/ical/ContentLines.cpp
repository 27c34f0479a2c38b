#include "ical/ContentLines.h"

#include "ical/IcalHandles.h"
#include "ical/PlainLines.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// What libical's line reader asks for: like fgets, at most ASize - 1 bytes up
// to and including the next LF, ended by a NUL. NUL bytes of the text are
// skipped, or they would end a line early.
struct TLineSource {
    std::string_view Text;
    std::size_t Next = 0;
};

char* NextPiece(char* ABuffer, size_t ASize, void* ASource)
{
    auto& source = *static_cast<TLineSource*>(ASource);
    if (source.Next >= source.Text.size() || ASize == 0) return nullptr;
    std::size_t written = 0;
    while (written + 1 < ASize && source.Next < source.Text.size()) {
        // Up to the line end or the room left, whichever comes first.
        const std::string_view rest = source.Text.substr(source.Next, ASize - 1 - written);
        const std::size_t end = rest.find('\n');
        std::string_view piece = rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
        if (const std::size_t nul = piece.find('\0'); nul != std::string_view::npos) piece = piece.substr(0, nul);
        std::memcpy(ABuffer + written, piece.data(), piece.size());
        written += piece.size();
        source.Next += piece.size();
        if (!piece.empty() && piece.back() == '\n') break;
        if (source.Next < source.Text.size() && source.Text[source.Next] == '\0') ++source.Next;
    }
    ABuffer[written] = '\0';
    return ABuffer;
}

std::string_view WithoutByteOrderMark(std::string_view AText)
{
    constexpr std::string_view mark = "\xEF\xBB\xBF";
    return AText.substr(0, mark.size()) == mark ? AText.substr(mark.size()) : AText;
}

} // namespace

TContentLines UnfoldContentLines(std::string_view AText)
{
    TContentLines lines;
    ForEachContentLine(AText, [&lines](std::string_view ALine) { lines.emplace_back(ALine); });
    return lines;
}

void ForEachContentLine(std::string_view AText, const std::function<void(std::string_view)>& AEach)
{
    TLineSource source{WithoutByteOrderMark(AText)};
    TIcalParserPtr parser(icalparser_new());
    icalparser_set_gen_data(parser.get(), &source);
    while (char* line = icalparser_get_line(parser.get(), NextPiece)) {
        const std::unique_ptr<char, void (*)(void*)> owned(line, icalmemory_free_buffer);
        if (*line) AEach(line);
    }
}

void AppendFoldedLine(std::string& AOut, std::string_view ALine)
{
    if (FoldsAsItStands(ALine)) {
        AOut.append(ALine).append("\r\n");
        return;
    }
    AppendFoldedLineByLibical(AOut, ALine);
}

void AppendFoldedLineByLibical(std::string& AOut, std::string_view ALine)
{
    // libical folds only what it writes itself: an X property whose name is
    // everything before a colon and whose value is everything after it, with
    // VALUE=X so that nothing is added, comes out as the line stands. A value
    // of a verbatim kind (URI) keeps its backslashes and commas untouched.
    const std::size_t colon = ALine.find(':');
    if (colon == std::string_view::npos) return;
    const std::string head(ALine.substr(0, colon));
    const std::string value(ALine.substr(colon + 1));
    TIcalPropertyPtr property(icalproperty_new(ICAL_X_PROPERTY));
    icalproperty_set_x_name(property.get(), head.c_str());
    icalproperty_set_value(property.get(), icalvalue_new_uri(value.c_str()));
    icalproperty_add_parameter(property.get(), icalparameter_new_value(ICAL_VALUE_X));
    char* folded = icalproperty_as_ical_string_r(property.get());
    if (!folded) return;
    AOut += folded;
    std::free(folded);
}

std::string_view LineName(std::string_view ALine)
{
    return ALine.substr(0, std::min(ALine.find(';'), ALine.find(':')));
}

bool SameNameIgnoringCase(std::string_view A, std::string_view B)
{
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char a, char b) {
               return AsciiUpper(a) == AsciiUpper(b);
           });
}

bool HasName(std::string_view ALine, std::string_view AName)
{
    return SameNameIgnoringCase(LineName(ALine), AName);
}

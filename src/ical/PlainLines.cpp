/*
 * Decides by looking at bytes whether a property line can be built, read or left unfolded without
 * libical. Building and reading share the same name and value checks, and both answer nullopt as
 * soon as one fails, which sends the caller to libical.
 */
#include "ical/PlainLines.h"

#include <algorithm>

namespace {

bool PlainByte(char AByte, TPlainKind AKind)
{
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fail the
    // control-character test without this cast.
    const auto byte = static_cast<unsigned char>(AByte);
    if (byte < 0x20 || byte == 0x7F || AByte == '\\') return false; // escaped, or no text
    return AKind == TPlainKind::XText || (AByte != ',' && AByte != ';');
}

bool PlainValue(std::string_view AValue, TPlainKind AKind)
{
    // libical drops blanks at either end.
    return !AValue.empty() && AValue.front() != ' ' && AValue.back() != ' ' &&
           std::ranges::all_of(AValue, [AKind](char A) { return PlainByte(A, AKind); });
}

bool PlainName(std::string_view AName)
{
    return !AName.empty() && std::ranges::all_of(AName, [](char A) {
        return (A >= 'A' && A <= 'Z') || (A >= '0' && A <= '9') || A == '-';
    });
}

} // namespace

std::optional<std::string> PlainPropertyLine(std::string_view AName, std::string_view AValue, TPlainKind AKind)
{
    // The 1 is the colon: UID with a 36-character value makes 3 + 1 + 36 = 40, well within the
    // limit.
    if (!PlainName(AName) || !PlainValue(AValue, AKind) || AName.size() + 1 + AValue.size() > kLongestUnfolded)
        return std::nullopt;
    std::string line;
    line.reserve(AName.size() + 1 + AValue.size());
    line.append(AName).append(1, ':').append(AValue);
    return line;
}

std::optional<std::string_view> PlainPropertyValue(std::string_view ALine, std::string_view AName, TPlainKind AKind)
{
    // The size test comes before the index, so ALine[AName.size()] is within the line.
    if (!PlainName(AName) || ALine.size() <= AName.size() || !ALine.starts_with(AName) || ALine[AName.size()] != ':')
        return std::nullopt;
    const std::string_view value = ALine.substr(AName.size() + 1);
    if (!PlainValue(value, AKind)) return std::nullopt;
    return value;
}

bool FoldsAsItStands(std::string_view ALine)
{
    const std::size_t colon = ALine.find(':');
    // An empty line has no colon, so the chain stops before back() is called on it.
    return ALine.size() <= kLongestUnfolded && colon != std::string_view::npos && colon > 0 && ALine.back() != ' ' &&
           std::ranges::all_of(ALine, [](char A) { return static_cast<unsigned char>(A) >= 0x20 && A != 0x7F; });
}

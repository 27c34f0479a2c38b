// constexpr parsing of GUID texts; included by Com.h only.
#include "platform/Errors.h"

namespace guid_detail {
constexpr int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw EConvertError("GUID text holds a character that is not hexadecimal");
}
constexpr std::uint64_t HexField(std::string_view AText, std::size_t APos, std::size_t ALength)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < ALength; ++i) value = value * 16 + HexDigit(AText[APos + i]);
    return value;
}
} // namespace guid_detail

constexpr GUID GUID::Parse(std::string_view AText)
{
    if (AText.size() == 38 && AText.front() == '{' && AText.back() == '}')
        AText = AText.substr(1, 36);
    if (AText.size() != 36 || AText[8] != '-' || AText[13] != '-' || AText[18] != '-' || AText[23] != '-')
        throw EConvertError("GUID text is not of the form XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX");
    using guid_detail::HexField;
    GUID result;
    result.Data1 = static_cast<std::uint32_t>(HexField(AText, 0, 8));
    result.Data2 = static_cast<std::uint16_t>(HexField(AText, 9, 4));
    result.Data3 = static_cast<std::uint16_t>(HexField(AText, 14, 4));
    result.Data4[0] = static_cast<std::uint8_t>(HexField(AText, 19, 2));
    result.Data4[1] = static_cast<std::uint8_t>(HexField(AText, 21, 2));
    for (std::size_t i = 0; i < 6; ++i)
        result.Data4[2 + i] = static_cast<std::uint8_t>(HexField(AText, 24 + 2 * i, 2));
    return result;
}

#pragma once
// The text forms of typed values kept in element texts.
#include <cstdint>
#include <string>
#include <string_view>

// Leading blanks, an optional sign, then decimal digits or hexadecimal after
// "$", "x", "X", "0x" or "0X"; the whole text must convert. Decimal values must
// fit the signed range; hexadecimal ones are bit patterns of up to 32 (64) bits,
// so "$FFFFFFFF" is -1. On failure AValue is 0.
bool TryXmlToInt32(std::u16string_view AText, std::int32_t& AValue);
bool TryXmlToInt64(std::u16string_view AText, std::int64_t& AValue);

// Leading blanks, optional sign, digits with an optional decimal separator ("."
// or the regional one), optional exponent; the whole text must convert and the
// value must be finite (a value too small for a double reads as 0). On failure
// AValue is 0.
bool TryXmlToFloat(std::u16string_view AText, double& AValue);

// A date-time as its serial number in float text (the form the writer uses),
// or the regional date-time text. AValue is untouched on failure.
bool TryXmlToDateTime(std::u16string_view AText, double& AValue);

// General float text: at most 15 significant digits, trailing zeros dropped,
// "." as separator; exponent form ("1E20", "1.5E-7") below 0.00001 or from
// 1E15 up; "NAN", "INF", "-INF" for the values that have no digits.
std::u16string XmlFromFloat(double AValue);
std::u16string XmlFromInt(std::int64_t AValue);

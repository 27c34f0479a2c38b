/*
 * Turns element text into integers, doubles and date-time serials, and numbers back into text.
 * Both integer readers share one template, which has ScanInteger collect an unsigned magnitude and
 * then fits it to the target width. The float reader checks the grammar itself while building an
 * ASCII copy for std::from_chars, and the date-time reader tries it before the regional form.
 * Writing goes through std::to_chars, so the regional decimal separator matters to reading only.
 */
#include "xml/XmlTextForms.h"

#include "platform/DateTime.h"
#include "platform/RegionalSettings.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int HexValue(char16_t c)
{
    if (IsDigit(c)) return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// The integer grammar over AText; AMagnitude is the unsigned value of the
// digits, AHex whether they were hexadecimal. False when the text is not an
// integer or its digits exceed 64 bits.
bool ScanInteger(std::u16string_view AText, bool& ANegative, bool& AHex, std::uint64_t& AMagnitude)
{
    std::size_t i = 0;
    while (i < AText.size() && AText[i] == u' ') ++i;
    ANegative = false;
    if (i < AText.size() && (AText[i] == u'+' || AText[i] == u'-')) ANegative = AText[i++] == u'-';
    AHex = false;
    if (i < AText.size() && (AText[i] == u'$' || AText[i] == u'x' || AText[i] == u'X')) {
        AHex = true;
        ++i;
    } else if (i + 1 < AText.size() && AText[i] == u'0' && (AText[i + 1] == u'x' || AText[i + 1] == u'X')) {
        AHex = true;
        i += 2;
    }
    // Nothing follows the sign or prefix: "", "-" and "0x" must fail here, since the loop below
    // would not run and they would read as 0.
    if (i == AText.size()) return false;
    const std::uint64_t base = AHex ? 16 : 10;
    AMagnitude = 0;
    for (; i < AText.size(); ++i) {
        const int digit = AHex ? HexValue(AText[i]) : (IsDigit(AText[i]) ? AText[i] - u'0' : -1);
        if (digit < 0) return false;
        // Tested before multiplying, because the unsigned product would wrap silently. In decimal,
        // 1844674407370955161 may still take a 5, giving the 64-bit maximum, but a 6 lowers the
        // quotient to 1844674407370955160 and is refused.
        if (AMagnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / base) return false;
        AMagnitude = AMagnitude * base + digit;
    }
    return true;
}

template <class T>
bool TryXmlToInteger(std::u16string_view AText, T& AValue)
{
    using U = std::make_unsigned_t<T>;
    AValue = 0;
    bool negative = false, hex = false;
    std::uint64_t magnitude = 0;
    if (!ScanInteger(AText, negative, hex, magnitude)) return false;
    // For 32 bits, decimal text may reach 2147483647, or 2147483648 after a minus; hexadecimal may
    // fill the whole unsigned width.
    const std::uint64_t limit = hex ? std::numeric_limits<U>::max()
                                    : static_cast<std::uint64_t>(std::numeric_limits<T>::max()) + (negative ? 1 : 0);
    if (magnitude > limit) return false;
    U bits = static_cast<U>(magnitude);
    // Negated as unsigned, where wrapping is defined: "-2147483648" becomes the bits 0x80000000,
    // the lowest 32-bit value, whose magnitude the signed type cannot hold.
    if (negative) bits = static_cast<U>(U{0} - bits);
    AValue = static_cast<T>(bits);
    return true;
}

} // namespace

bool TryXmlToInt32(std::u16string_view AText, std::int32_t& AValue) { return TryXmlToInteger(AText, AValue); }
bool TryXmlToInt64(std::u16string_view AText, std::int64_t& AValue) { return TryXmlToInteger(AText, AValue); }

bool TryXmlToFloat(std::u16string_view AText, double& AValue)
{
    AValue = 0;
    const char16_t regional = FormatSettings().DecimalSeparator;
    // Normalised into ASCII with "." so the conversion never depends on the C locale.
    std::string ascii;
    ascii.reserve(AText.size());
    std::size_t i = 0;
    while (i < AText.size() && AText[i] == u' ') ++i;
    bool negative = false;
    // The sign stays out of the copy and is applied at the end, as std::from_chars takes no
    // leading "+".
    if (i < AText.size() && (AText[i] == u'+' || AText[i] == u'-')) negative = AText[i++] == u'-';
    std::size_t digits = 0;
    long leadingExponent = 0; // decimal position of the first significant digit, roughly
    bool seenSignificant = false, seenSeparator = false;
    for (; i < AText.size(); ++i) {
        const char16_t c = AText[i];
        if (IsDigit(c)) {
            ++digits;
            if (c != u'0') seenSignificant = true;
            // The value is 0.ddd times ten to this power: "123.4" ends at 3, "0.001" at -2. It is
            // used only when the conversion goes out of range.
            if (!seenSeparator && seenSignificant) ++leadingExponent;
            if (seenSeparator && !seenSignificant) --leadingExponent;
            ascii += static_cast<char>(c);
        } else if (!seenSeparator && (c == u'.' || c == regional)) {
            seenSeparator = true;
            ascii += '.';
        } else {
            break;
        }
    }
    if (digits == 0) return false;
    long exponent = 0;
    if (i < AText.size() && (AText[i] == u'e' || AText[i] == u'E')) {
        ascii += 'e';
        ++i;
        bool exponentNegative = false;
        if (i < AText.size() && (AText[i] == u'+' || AText[i] == u'-')) {
            exponentNegative = AText[i] == u'-';
            ascii += static_cast<char>(AText[i++]);
        }
        const std::size_t first = i;
        for (; i < AText.size() && IsDigit(AText[i]); ++i) {
            ascii += static_cast<char>(AText[i]);
            // Capped so that a very long exponent cannot overflow; the copy already holds its
            // exact digits, and this number only tells too large from too small.
            if (exponent < 100000) exponent = exponent * 10 + (AText[i] - u'0');
        }
        if (i == first) return false;
        if (exponentNegative) exponent = -exponent;
    }
    if (i != AText.size()) return false;
    double value = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (end != ascii.data() + ascii.size()) return false;
    // One error code covers both directions, so the estimated power decides: "1e-400" gives 1 -
    // 400 and reads as 0, "1e400" gives 401 and fails.
    if (error == std::errc::result_out_of_range) {
        if (!seenSignificant || leadingExponent + exponent < 0) value = 0; // too small: reads as zero
        else return false;
    } else if (error != std::errc() || !std::isfinite(value)) {
        return false;
    }
    AValue = negative ? -value : value;
    return true;
}

bool TryXmlToDateTime(std::u16string_view AText, double& AValue)
{
    double value = 0;
    // The number is tried first, so "14.12" is the serial 14.12 and never reaches the date reader.
    // A failed float read stores 0, which the local variable keeps away from AValue.
    if (TryXmlToFloat(AText, value) || TryStrToDateTime(AText, value)) {
        AValue = value;
        return true;
    }
    return false;
}

std::u16string XmlFromFloat(double AValue)
{
    if (std::isnan(AValue)) return u"NAN";
    if (std::isinf(AValue)) return AValue < 0 ? u"-INF" : u"INF";
    // Negative zero compares equal too, so "-0" is never written.
    if (AValue == 0) return u"0";
    // 15 significant digits, rounded: d.dddddddddddddde[+-]x
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, AValue, std::chars_format::scientific, 14);
    const std::string_view scientific(buffer, result.ptr - buffer);
    const bool negative = scientific.front() == '-';
    const std::size_t mantissaStart = negative ? 1 : 0;
    const std::size_t e = scientific.find('e');
    std::string digits;
    for (std::size_t k = mantissaStart; k < e; ++k)
        if (scientific[k] != '.') digits += scientific[k];
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    int exponent = 0;
    std::from_chars(scientific.data() + e + 1 + (scientific[e + 1] == '+' ? 1 : 0),
                    scientific.data() + scientific.size(), exponent);

    std::string text = negative ? "-" : "";
    // 0.00001 has exponent -5 and stays plain, while 0.000001 becomes "1E-6".
    if (exponent < -5 || exponent >= 15) {
        text += digits[0];
        if (digits.size() > 1) (text += '.') += digits.substr(1);
        text += 'E';
        text += std::to_string(exponent);
    } else if (exponent >= 0) {
        const std::size_t integerDigits = static_cast<std::size_t>(exponent) + 1;
        // 1500 has digits "15" and exponent 3: four integer digits are due, so two zeros are
        // added. 12.5 has "125" and exponent 1, so it splits after "12".
        if (digits.size() <= integerDigits) {
            text += digits;
            text.append(integerDigits - digits.size(), '0');
        } else {
            text += digits.substr(0, integerDigits);
            (text += '.') += digits.substr(integerDigits);
        }
    } else {
        // 0.00123 has digits "123" and exponent -3, so two zeros go in front of them.
        text += "0.";
        text.append(static_cast<std::size_t>(-exponent - 1), '0');
        text += digits;
    }
    return std::u16string(text.begin(), text.end());
}

std::u16string XmlFromInt(std::int64_t AValue)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, AValue);
    return std::u16string(buffer, result.ptr);
}

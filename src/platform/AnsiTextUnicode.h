#pragma once
// What the conversions share about UTF-16: surrogates, the character a broken
// sequence reads as and the byte a missing character is written as.
#include <string_view>

inline constexpr char16_t kReplacement = u'\xFFFD';
inline constexpr char kMissing = '?';

inline bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// One code point of UTF-16 at AText[i]; advances i. Unpaired surrogates give
// U+FFFD.
inline char32_t NextCodePoint(std::u16string_view AText, std::size_t& i)
{
    const char16_t c = AText[i++];
    if (IsHighSurrogate(c)) {
        if (i < AText.size() && IsLowSurrogate(AText[i]))
            return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (AText[i++] - 0xDC00);
        return kReplacement;
    }
    return IsLowSurrogate(c) ? kReplacement : c;
}

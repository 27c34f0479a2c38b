#pragma once
// Blocks of text converted at once, with SSE2 where the processor has it:
// ASCII and the contiguous Cyrillic letters of Windows-1251, the common case.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Texts go in blocks. ASCII and the contiguous Cyrillic letters (U+0410..
// U+044F, bytes 0xC0..0xFF), the common case, are converted a block at once;
// a block with other characters below U+2000 goes through the table without
// a branch per unit; anything else is taken one character at a time.
inline constexpr std::size_t kEncodeBlock = 8;
inline constexpr std::size_t kDecodeBlock = 16;
inline constexpr std::uint64_t kBelow2000Units = 0xE000E000E000E000u;

inline std::uint64_t Load64(const void* AIn)
{
    std::uint64_t word;
    std::memcpy(&word, AIn, sizeof word);
    return word;
}

// Sixteen bytes of ASCII and Cyrillic widened at AOut; false (and nothing
// written) when the block holds another byte.
inline bool DecodeCommonBlock(const unsigned char* AIn, char16_t* AOut)
{
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AIn));
    // As signed bytes, the table's part 0x80..0xBF are those below -64.
    if (_mm_movemask_epi8(_mm_cmplt_epi8(bytes, _mm_set1_epi8(-64))) != 0) return false;
    const __m128i zero = _mm_setzero_si128();
    for (int half = 0; half < 2; ++half) {
        const __m128i units = half == 0 ? _mm_unpacklo_epi8(bytes, zero) : _mm_unpackhi_epi8(bytes, zero);
        const __m128i letters = _mm_cmpgt_epi16(units, _mm_set1_epi16(0xBF));
        const __m128i wide = _mm_add_epi16(units, _mm_and_si128(letters, _mm_set1_epi16(0x350)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(AOut + 8 * half), wide);
    }
    return true;
#else
    if (((Load64(AIn) | Load64(AIn + 8)) & 0x8080808080808080u) != 0) return false; // ASCII only
    for (std::size_t k = 0; k < kDecodeBlock; ++k) AOut[k] = AIn[k];
    return true;
#endif
}

// Eight units of ASCII and Cyrillic narrowed at AOut; false (and nothing
// written) when the block holds another unit.
inline bool EncodeCommonBlock(const char16_t* AIn, char* AOut)
{
#if defined(__SSE2__)
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AIn));
    const __m128i zero = _mm_setzero_si128();
    // Unsigned "at most" as a saturating subtraction that gives 0.
    const __m128i ascii = _mm_cmpeq_epi16(_mm_subs_epu16(units, _mm_set1_epi16(0x7F)), zero);
    const __m128i fromA = _mm_sub_epi16(units, _mm_set1_epi16(0x410));
    const __m128i letters = _mm_cmpeq_epi16(_mm_subs_epu16(fromA, _mm_set1_epi16(0x3F)), zero);
    if (_mm_movemask_epi8(_mm_or_si128(ascii, letters)) != 0xFFFF) return false;
    const __m128i bytes = _mm_sub_epi16(units, _mm_and_si128(letters, _mm_set1_epi16(0x350)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(AOut), _mm_packus_epi16(bytes, bytes));
    return true;
#else
    if (((Load64(AIn) | Load64(AIn + 4)) & 0xFF80FF80FF80FF80u) != 0) return false; // ASCII only
    for (std::size_t k = 0; k < kEncodeBlock; ++k) AOut[k] = static_cast<char>(AIn[k]);
    return true;
#endif
}

// Whether eight units hold a CR or an LF.
inline bool BreaksInBlock(const char16_t* AIn)
{
#if defined(__SSE2__)
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AIn));
    const __m128i breaks =
        _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('\n')), _mm_cmpeq_epi16(units, _mm_set1_epi16('\r')));
    return _mm_movemask_epi8(breaks) != 0;
#else
    return std::any_of(AIn, AIn + kEncodeBlock, [](char16_t c) { return c == u'\n' || c == u'\r'; });
#endif
}

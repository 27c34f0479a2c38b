#pragma once
// Patterns of the formatter, read once and written many times: what the
// settings' forms keep and FormatDateTime's patterns are.
#include "platform/DateTime.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline char16_t LowerAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

// The values a pattern's fields show, in the order of TField; the last three
// are the two-digit halves that fixed-width years and milliseconds are
// written in (the milliseconds' halves overlap in their middle digit).
enum TField : std::uint8_t {
    fYear, fYear2, fMonth, fDay, fHour, fMinute, fSecond, fMilliSecond,
    fYearHigh, fMilliSecondHigh, fMilliSecondLow, fLiteral
};
using TFieldValues = std::array<unsigned, fLiteral>;

// How a field's value is written: the values of the calendar's parts bound
// each field's width (hours below 100, years below 10000, ...).
enum class TWidth : std::uint8_t { Two, Three, Four, AtLeastOne };

// A pattern read once: fields to fill in and the literal text between them,
// the separators already put in.
struct TPattern {
    struct TPiece {
        TField Field;
        TWidth Width;
        std::uint32_t Start, Length; // of a literal in Text
    };
    std::vector<TPiece> Pieces;
    std::u16string Text;
    std::string AsciiText;      // Text's bytes when IsAscii
    bool IsAscii = true;
    std::size_t MaxLength = 0; // of a value's text

    // When no field has a one-digit form, every value's text is MaxLength
    // long: Template, the literals in place, with the fields written over it
    // two digits at a time, the same steps for every value.
    struct TSlot {
        TField Field;
        std::uint32_t Offset;
    };
    bool Fixed = true;
    std::vector<TSlot> Slots;
    std::u16string Template;
    std::string AsciiTemplate; // when IsAscii

    void AddLiteral(std::u16string_view ALiteral)
    {
        if (ALiteral.empty()) return;
        if (Pieces.empty() || Pieces.back().Field != fLiteral)
            Pieces.push_back({fLiteral, TWidth::AtLeastOne, static_cast<std::uint32_t>(Text.size()), 0});
        Text += ALiteral;
        Pieces.back().Length += static_cast<std::uint32_t>(ALiteral.size());
        MaxLength += ALiteral.size();
    }

    // ADigits: at least 1, 2, 3 (milliseconds) or 4 (years).
    void AddField(TField AField, int ADigits)
    {
        const TWidth width = ADigits == 4 ? TWidth::Four
                             : ADigits == 3 ? TWidth::Three
                             : ADigits == 2 ? TWidth::Two
                                            : TWidth::AtLeastOne;
        Pieces.push_back({AField, width, 0, 0});
        MaxLength += AField == fYear ? 4 : AField == fMilliSecond ? 3 : 2;
    }
};

TPattern ReadPattern(std::u16string_view APattern, const TFormatSettings& ASettings);


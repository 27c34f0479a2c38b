#pragma once
// What a date-time text is read by: the order of a date's fields, the
// separators and the half-day marks, taken once from the settings.
#include "platform/DateTime.h"

#include <cstddef>
#include <cstdint>

// A half-day mark of the 12-hour clock, held in place so a layout copies
// without allocating; empty when there is none.
struct TMark {
    static constexpr std::size_t kMaxLength = 8;
    char16_t Text[kMaxLength] = {};
    std::uint8_t Length = 0;
};

// Where the settings put day, month and year, the separators the text may
// use (the settings' own, and a literal the format writes in its place) and
// the marks a 12-hour time may carry.
struct TLayout {
    char16_t Order[3] = {u'd', u'm', u'y'};
    char16_t DateSeparator, DateLiteral = 0;
    char16_t TimeSeparator, TimeLiteral = 0;
    TMark AM, PM;
};

TLayout Layout(const TFormatSettings& ASettings);
// Whether every character a text in ALayout may hold is ASCII, so that ANSI
// text is read as its bytes stand.
bool IsAsciiLayout(const TLayout& ALayout);

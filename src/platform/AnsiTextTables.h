#pragma once
// The Windows-1251 code page as tables: every byte's character, and the byte
// of every character below U+2200.
#include "platform/AnsiTextUnicode.h"

#include <array>

// Windows-1251, upper half. 0x98 is unassigned there; it maps to U+0098 (as the
// web's index does) so every byte of a file written on Windows reads back.
inline constexpr std::array<char16_t, 64> k1251High = {
    u'\u0402', u'\u0403', u'\u201A', u'\u0453', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u20AC', u'\u2030', u'\u0409', u'\u2039', u'\u040A', u'\u040C', u'\u040B', u'\u040F',
    u'\u0452', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u0098', u'\u2122', u'\u0459', u'\u203A', u'\u045A', u'\u045C', u'\u045B', u'\u045F',
    u'\u00A0', u'\u040E', u'\u045E', u'\u0408', u'\u00A4', u'\u0490', u'\u00A6', u'\u00A7',
    u'\u0401', u'\u00A9', u'\u0404', u'\u00AB', u'\u00AC', u'\u00AD', u'\u00AE', u'\u0407',
    u'\u00B0', u'\u00B1', u'\u0406', u'\u0456', u'\u0491', u'\u00B5', u'\u00B6', u'\u00B7',
    u'\u0451', u'\u2116', u'\u0454', u'\u00BB', u'\u0458', u'\u0405', u'\u0455', u'\u0457',
};

// Every byte's character, for the way in.
inline constexpr std::array<char16_t, 256> kDecode1251 = [] {
    std::array<char16_t, 256> table{};
    for (unsigned b = 0; b < 0x80; ++b) table[b] = static_cast<char16_t>(b);
    for (unsigned b = 0x80; b < 0xC0; ++b) table[b] = k1251High[b - 0x80];
    for (unsigned b = 0xC0; b < 0x100; ++b) table[b] = static_cast<char16_t>(b + 0x350);
    return table;
}();

// The byte of every character below U+2200 (the code page's last one is
// U+2122), '?' where it has none; characters above are looked up apart.
inline constexpr char16_t kEncodeTableEnd = 0x2200;
inline constexpr std::array<unsigned char, kEncodeTableEnd> kEncode1251 = [] {
    std::array<unsigned char, kEncodeTableEnd> table{};
    for (auto& byte : table) byte = kMissing;
    for (unsigned b = 0; b < 256; ++b)
        if (kDecode1251[b] < kEncodeTableEnd) table[kDecode1251[b]] = static_cast<unsigned char>(b);
    return table;
}();

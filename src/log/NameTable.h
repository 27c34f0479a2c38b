#pragma once
// The name tables of the modules.
//
// The tables hold UTF-16 constants. The narrow ("ANSI") form depends on the
// code page in force, which is a run-time setting, so narrow texts are made on
// request through WideToAnsi rather than fixed at compile time; the source
// stays UTF-8 and the bytes always match the code page the files are written in.
#include "platform/AnsiText.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// An immutable table of texts read by ordinal. An index outside the table
// reads as empty text.
template <std::size_t N>
struct TNameTable {
    std::array<std::u16string_view, N> Items;

    static constexpr std::size_t Count() { return N; }
    constexpr std::u16string_view Wide(std::size_t AIndex) const
    {
        return AIndex < N ? Items[AIndex] : std::u16string_view{};
    }
    // The text in the ANSI code page in force.
    std::string Ansi(std::size_t AIndex) const { return WideToAnsi(Wide(AIndex)); }
};

template <class... T>
constexpr auto NameTable(const T&... AItems)
{
    return TNameTable<sizeof...(T)>{{std::u16string_view(AItems)...}};
}

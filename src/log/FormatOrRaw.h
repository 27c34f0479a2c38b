#pragma once
// What a log document writes when a message's arguments do not fit its format,
// or formatting fails in any other way (no memory, a text the code page
// cannot take): the message as it came, never nothing and never an error.
#include "platform/AnsiText.h"
#include "platform/Format.h"
#include "platform/NeverRaises.h"

#include <string>
#include <string_view>
#include <type_traits>

// AParams put into the ANSI format that AAnsiFormat() gives, kept in AStore
// (widened when AStore is wide); ARaw when any of these steps fails. A
// callable, so a caller may hand out a format it keeps, and so its failures
// fall back too. Never raises.
template <class TChar, class F>
std::basic_string_view<TChar> FormatOrRaw(F&& AAnsiFormat, std::basic_string_view<TChar> ARaw, const TParams& AParams,
                                          std::basic_string<TChar>& AStore) noexcept
{
    return NeverRaises(
        [&]() -> std::basic_string_view<TChar> {
            if constexpr (std::is_same_v<TChar, char>)
                AStore = Format(std::string_view(AAnsiFormat()), AParams);
            else
                AStore = AnsiToWide(Format(std::string_view(AAnsiFormat()), AParams));
            return AStore;
        },
        ARaw);
}

/*
 * Expands %d, %s and %% (either case of the letter) in wide or ANSI text through one template,
 * which copies other characters and takes arguments strictly left to right. The result's character
 * type picks the AppendString overload, so wide arguments are converted only for an ANSI result. A
 * format that does not fit its arguments raises EConvertError quoting it as UTF-8; arguments left
 * over are ignored.
 */
#include "platform/Format.h"

#include "platform/AnsiText.h"
#include "platform/Errors.h"

#include <charconv>

namespace {

std::string Quoted(std::u16string_view AFormat)
{
    return "'" + WideToUtf8(AFormat) + "'";
}

[[noreturn]] void InvalidFormat(std::u16string_view AFormat)
{
    throw EConvertError("Format " + Quoted(AFormat) + " invalid or incompatible with argument");
}

[[noreturn]] void MissingArgument(std::u16string_view AFormat)
{
    throw EConvertError("No argument for format " + Quoted(AFormat));
}

template <class C>
void AppendInteger(std::basic_string<C>& AOut, const TVarRec& AValue)
{
    // The longest 64-bit value takes 20 characters, sign included (-9223372036854775808), so
    // to_chars cannot run out of room.
    char buffer[24];
    const std::to_chars_result end =
        AValue.IsUnsigned() ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::uint64_t>(AValue.Integer()))
                            : std::to_chars(buffer, buffer + sizeof buffer, AValue.Integer());
    AOut.append(buffer, end.ptr);
}

void AppendString(std::u16string& AOut, const std::u16string& AValue) { AOut += AValue; }
void AppendString(std::string& AOut, const std::u16string& AValue) { AOut += WideToAnsi(AValue); }

// AFormatText: the format as wide text, for the error message only.
template <class C, class W>
std::basic_string<C> FormatImpl(std::basic_string_view<C> AFormat, const TParams& AParams, W AFormatText)
{
    std::basic_string<C> result;
    result.reserve(AFormat.size() + 16 * AParams.size());
    std::size_t next = 0; // the next argument
    for (std::size_t i = 0; i < AFormat.size(); ++i) {
        const C c = AFormat[i];
        if (c != C('%')) {
            result.push_back(c);
            continue;
        }
        // Steps onto the kind after '%'; a '%' that ends the text has none and raises.
        if (++i == AFormat.size()) InvalidFormat(AFormatText());
        const C kind = AFormat[i];
        if (kind == C('%')) {
            result.push_back(kind);
            continue;
        }
        const bool integer = kind == C('d') || kind == C('D');
        if (!integer && kind != C('s') && kind != C('S')) InvalidFormat(AFormatText());
        // Checked after "%%" is handled, so "%d%%%s" needs two arguments, not three.
        if (next == AParams.size()) MissingArgument(AFormatText());
        const TVarRec& value = AParams[next++];
        if (value.IsInteger() != integer) InvalidFormat(AFormatText());
        if (integer)
            AppendInteger(result, value);
        else
            AppendString(result, value.String());
    }
    return result;
}

} // namespace

std::u16string Format(std::u16string_view AFormat, const TParams& AParams)
{
    return FormatImpl(AFormat, AParams, [&] { return AFormat; });
}

std::string Format(std::string_view AFormat, const TParams& AParams)
{
    // The format is widened only when an error message needs it, so success skips that conversion.
    return FormatImpl(AFormat, AParams, [&] { return AnsiToWide(AFormat); });
}

/*
 * Turns a date-time into text in two stages: a format string is read once into a TPattern, and
 * that pattern is then filled with the values of each date-time to write. ReadPattern builds the
 * pieces and, beside them, a template with slots that lets WriteFormatted copy a whole text and
 * overwrite its digits. FormatDateTime keeps its patterns in a cache of its own, while
 * DateTimeToStr and AppendDateTimeToAnsi take theirs from FormsOf. The writers do not check for
 * room, so their callers size the buffer to MaxLength first and cut it to the returned end.
 */
#include "platform/DateTimeFormat.h"

#include "platform/AnsiText.h"
#include "platform/DateTimeForms.h"
#include "platform/ThreadCache.h"

#include <algorithm>
#include <type_traits>

namespace {

// The order must follow TField, because pieces and slots index this array by field. Year 1987 with
// 457 ms gives 87 as fYear2, 19 as fYearHigh, and 45 and 57 as the milliseconds' overlapping
// halves.
TFieldValues FieldValues(const TDateTimeParts& AParts)
{
    const auto value = [](int AValue) { return static_cast<unsigned>(AValue); };
    const unsigned year = value(AParts.Year), ms = value(AParts.MilliSecond);
    return {year,
            year % 100,
            value(AParts.Month),
            value(AParts.Day),
            value(AParts.Hour),
            value(AParts.Minute),
            value(AParts.Second),
            ms,
            year / 100,
            ms / 10,
            ms % 100};
}

// The digits of 0 to 99 side by side, built at compile time: 37 has its '3' at index 74 and its
// '7' at 75.
constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// AValue must be below 100, since it indexes the table unchecked.
template <class C>
C* WritePair(C* AOut, unsigned AValue)
{
    AOut[0] = static_cast<C>(kDigitPairs[2 * AValue]);
    AOut[1] = static_cast<C>(kDigitPairs[2 * AValue + 1]);
    return AOut + 2;
}

// AValue in AWidth; answers the end. Values below 1000 take AtLeastOne.
template <class C>
C* WriteNumber(C* AOut, unsigned AValue, TWidth AWidth)
{
    switch (AWidth) {
    case TWidth::Two: return WritePair(AOut, AValue);
    // 2024 is written as the pairs 20 and 24; the value must stay below 10000.
    case TWidth::Four: return WritePair(WritePair(AOut, AValue / 100), AValue % 100);
    case TWidth::AtLeastOne:
        if (AValue < 10) {
            *AOut = static_cast<C>('0' + AValue);
            return AOut + 1;
        }
        if (AValue < 100) return WritePair(AOut, AValue);
        [[fallthrough]];
    // Also reached from AtLeastOne for 100 to 999. In this width 45 becomes "045", while
    // AtLeastOne has already written it as "45".
    case TWidth::Three: *AOut = static_cast<C>('0' + AValue / 100); return WritePair(AOut + 1, AValue % 100);
    }
    return AOut;
}

// Writes APattern filled with AValues at AOut, which has room for its
// MaxLength; answers the end. Wide text, or ASCII bytes when the pattern's
// literals are ASCII.
template <class C>
C* WriteFormatted(C* AOut, const TPattern& APattern, const TFieldValues& AValues)
{
    // With Fixed set, the template is exactly MaxLength long, so one copy puts the literals in
    // place and the slots only overwrite digits.
    if (APattern.Fixed) {
        const C* const text = [&] {
            if constexpr (std::is_same_v<C, char>)
                return APattern.AsciiTemplate.data();
            else
                return APattern.Template.data();
        }();
        std::copy_n(text, APattern.MaxLength, AOut);
        // For 457 ms the two slots write 45 and then 57 one place further on; both put the same
        // middle digit, so their order does not matter.
        for (const TPattern::TSlot& slot : APattern.Slots) WritePair(AOut + slot.Offset, AValues[slot.Field]);
        return AOut + APattern.MaxLength;
    }
    const C* const literals = [&] {
        if constexpr (std::is_same_v<C, char>)
            return APattern.AsciiText.data();
        else
            return APattern.Text.data();
    }();
    for (const TPattern::TPiece& piece : APattern.Pieces) {
        if (piece.Field != fLiteral)
            AOut = WriteNumber(AOut, AValues[piece.Field], piece.Width);
        else if (piece.Length == 1) // a separator, mostly
            *AOut++ = literals[piece.Start];
        else
            AOut = std::copy_n(literals + piece.Start, piece.Length, AOut);
    }
    return AOut;
}

// DateTimeToStr's text appended to AOut.
template <class C>
void AppendDateTime(std::basic_string<C>& AOut, TDateTime AValue, const TPattern& ADate, const TPattern& ATime)
{
    const TDateTimeParts parts = DecodeDateTime(AValue);
    const TFieldValues values = FieldValues(parts);
    // Milliseconds do not count: a value just past midnight with only milliseconds set is written
    // as a date alone.
    const bool withTime = parts.Hour || parts.Minute || parts.Second;
    const std::size_t start = AOut.size();
    // Room for the longest text comes first, after what AOut already holds, and the last resize
    // drops the rest. With "d.m.yyyy" MaxLength is 10, but 5.3.2024 takes 8.
    AOut.resize(start + ADate.MaxLength + (withTime ? 1 + ATime.MaxLength : 0));
    C* out = WriteFormatted(AOut.data() + start, ADate, values);
    if (withTime) {
        *out++ = C(' ');
        out = WriteFormatted(out, ATime, values);
    }
    AOut.resize(static_cast<std::size_t>(out - AOut.data()));
}

// What a pattern is read with: as asked for, and as kept beside it.
struct TPatternLookup {
    std::u16string_view Source;
    // Part of the key because ReadPattern puts the separators into the literals: the same source
    // with another separator is another pattern.
    char16_t DateSeparator, TimeSeparator;
};

// Owns its copy of the source, since the lookup's view may not outlive the call.
struct TPatternKey {
    explicit TPatternKey(const TPatternLookup& ALookup)
        : Source(ALookup.Source), DateSeparator(ALookup.DateSeparator), TimeSeparator(ALookup.TimeSeparator)
    {
    }
    bool operator==(const TPatternLookup& ALookup) const
    {
        return DateSeparator == ALookup.DateSeparator && TimeSeparator == ALookup.TimeSeparator &&
               Source == ALookup.Source;
    }
    std::u16string Source;
    char16_t DateSeparator, TimeSeparator;
};

// The last few patterns of FormatDateTime (a log writes one or two, again and
// again).
struct TFormatPatterns;
using TPatternCache = TThreadCache<TFormatPatterns, TPatternKey, TPattern, 4>;

// The key covers what ReadPattern takes from the settings. If it came to read another setting,
// that would have to join the key, or stale patterns would be returned.
const TPattern& PatternOf(std::u16string_view APattern, const TFormatSettings& ASettings)
{
    return TPatternCache::Get(TPatternLookup{APattern, ASettings.DateSeparator, ASettings.TimeSeparator},
                              [&](const TPatternLookup&) { return ReadPattern(APattern, ASettings); });
}

} // namespace

TPattern ReadPattern(std::u16string_view APattern, const TFormatSettings& ASettings)
{
    TPattern result;
    char16_t lastToken = 0;
    for (std::size_t i = 0; i < APattern.size();) {
        const char16_t c = APattern[i];
        if (c == u'"' || c == u'\'') {
            // Only the same kind of quote closes the literal. Without one, the literal runs to the
            // end of the pattern and the loop stops.
            const std::size_t close = APattern.find(c, i + 1);
            const std::size_t end = close == std::u16string_view::npos ? APattern.size() : close;
            result.AddLiteral(APattern.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        if (c == u'/') { result.AddLiteral({&ASettings.DateSeparator, 1}); ++i; continue; }
        if (c == u':') { result.AddLiteral({&ASettings.TimeSeparator, 1}); ++i; continue; }
        char16_t token = LowerAscii(c);
        if (token < u'a' || token > u'z') { result.AddLiteral(APattern.substr(i, 1)); ++i; continue; }
        std::size_t count = 1;
        while (i + count < APattern.size() && LowerAscii(APattern[i + count]) == token) ++count;
        // After an hour, the next "m" is minutes; literals in between do not count.
        if (token == u'm' && lastToken == u'h') token = u'n';
        // Unknown letters are remembered too, and minutes are remembered as "n". In "hh:mm mm" the
        // first "mm" is therefore minutes and the second the month.
        lastToken = token;
        const int digits = count >= 2 ? 2 : 1;
        switch (token) {
        // One or two letters give the two-digit year, three or more the four-digit one.
        case u'y': result.AddField(count <= 2 ? fYear2 : fYear, count <= 2 ? 2 : 4); break;
        case u'm': result.AddField(fMonth, digits); break;
        case u'd': result.AddField(fDay, digits); break;
        case u'h': result.AddField(fHour, digits); break;
        case u'n': result.AddField(fMinute, digits); break;
        case u's': result.AddField(fSecond, digits); break;
        // "zz" is written with three digits, just as "zzz" is.
        case u'z': result.AddField(fMilliSecond, count >= 2 ? 3 : 1); break;
        default: result.AddLiteral(APattern.substr(i, count)); break;
        }
        i += count;
    }
    for (const char16_t c : result.Text) result.IsAscii = result.IsAscii && c < 0x80;
    if (result.IsAscii) result.AsciiText.assign(result.Text.begin(), result.Text.end());
    // This pass needs the finished Text. "dd.mm.yyyy" with a dot as literal gives the template
    // "00.00.0000" and slots for the day at 0, the month at 3 and the year's halves at 6 and 8.
    for (const TPattern::TPiece& piece : result.Pieces) {
        if (piece.Field == fLiteral) {
            result.Template.append(result.Text, piece.Start, piece.Length);
            continue;
        }
        const auto offset = static_cast<std::uint32_t>(result.Template.size());
        switch (piece.Width) {
        case TWidth::Two: result.Slots.push_back({piece.Field, offset}); break;
        case TWidth::Three: // milliseconds
            result.Slots.push_back({fMilliSecondHigh, offset});
            result.Slots.push_back({fMilliSecondLow, offset + 1});
            break;
        case TWidth::Four: // years
            result.Slots.push_back({fYearHigh, offset});
            result.Slots.push_back({fYear2, offset + 2});
            break;
        // One such field makes later offsets depend on the value, so WriteFormatted goes through
        // the pieces instead of the template.
        case TWidth::AtLeastOne: result.Fixed = false; break;
        }
        result.Template.append(piece.Width == TWidth::Three ? 3 : piece.Width == TWidth::Four ? 4 : 2, u'0');
    }
    if (result.IsAscii) result.AsciiTemplate.assign(result.Template.begin(), result.Template.end());
    return result;
}

std::u16string FormatDateTime(std::u16string_view APattern, TDateTime AValue, const TFormatSettings& ASettings)
{
    const TPattern& pattern = PatternOf(APattern, ASettings);
    std::u16string result(pattern.MaxLength, u'\0');
    result.resize(static_cast<std::size_t>(
        WriteFormatted(result.data(), pattern, FieldValues(DecodeDateTime(AValue))) - result.data()));
    return result;
}

std::u16string DateTimeToStr(TDateTime AValue, const TFormatSettings& ASettings)
{
    std::u16string result;
    // Enough for "dd.mm.yyyy hh:nn:ss", which is 19 units; longer forms still grow the string.
    result.reserve(20);
    const TSettingsForms& forms = FormsOf(ASettings);
    AppendDateTime(result, AValue, forms.Date, forms.Time);
    return result;
}

void AppendDateTimeToAnsi(std::string& AOut, TDateTime AValue, const TFormatSettings& ASettings)
{
    const TSettingsForms& forms = FormsOf(ASettings);
    if (forms.Date.IsAscii && forms.Time.IsAscii) {
        // ASCII is the same bytes in every code page this program takes.
        AppendDateTime(AOut, AValue, forms.Date, forms.Time);
        return;
    }
    // A literal outside ASCII has to go through the code page, so the text is built wide on its
    // own and then converted onto the end of AOut.
    std::u16string wide;
    AppendDateTime(wide, AValue, forms.Date, forms.Time);
    AppendWideToAnsi(AOut, wide);
}

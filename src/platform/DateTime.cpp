#include "platform/DateTime.h"

#include "platform/AnsiText.h"
#include "platform/Errors.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

namespace {

constexpr std::int64_t kMSecsPerDay = 86400000;
constexpr std::int64_t kUnixEpoch = 25569;        // 1970-01-01 as a serial day
constexpr std::int64_t kFirstDay = -693593;       // 0001-01-01
constexpr std::int64_t kLastDay = 2958465;        // 9999-12-31

bool IsLeapYear(int AYear)
{
    return AYear % 4 == 0 && (AYear % 100 != 0 || AYear % 400 == 0);
}

int DaysInMonth(int AYear, int AMonth)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return AMonth == 2 && IsLeapYear(AYear) ? 29 : kDays[AMonth - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back (the
// era-based algorithms of H. Hinnant).
std::int64_t DaysFromCivil(int AYear, int AMonth, int ADay)
{
    const std::int64_t y = AYear - (AMonth <= 2);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (AMonth + (AMonth > 2 ? -3 : 9)) + 2) / 5 + ADay - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// ADays lies within the years 1..9999. The Euclidean affine form of C. Neri
// and L. Schneider: shifted by 82 eras so every step is unsigned 32-bit, and
// divisions by constants are multiplications and shifts.
void CivilFromDays(std::int64_t ADays, int& AYear, int& AMonth, int& ADay)
{
    constexpr std::uint32_t kEras = 82, kShift = 719468 + 146097 * kEras, kYears = 400 * kEras;
    const std::uint32_t n = static_cast<std::uint32_t>(ADays) + kShift;
    const std::uint32_t n1 = 4 * n + 3;
    const std::uint32_t century = n1 / 146097;
    const std::uint32_t dayOfCentury = n1 % 146097 / 4;
    const std::uint64_t p2 = std::uint64_t{2939745} * (4 * dayOfCentury + 3);
    const auto yearOfCentury = static_cast<std::uint32_t>(p2 >> 32);
    const std::uint32_t dayOfYear = static_cast<std::uint32_t>(p2) / 2939745 / 4; // from 1 March
    const std::uint32_t n3 = 2141 * dayOfYear + 197913;
    const bool january = dayOfYear >= 306; // or February, of the next year
    AYear = static_cast<int>(100 * century + yearOfCentury - kYears + january);
    AMonth = static_cast<int>(january ? (n3 >> 16) - 12 : n3 >> 16);
    ADay = static_cast<int>((n3 & 0xFFFF) / 2141 + 1);
}

// std::llround of 0 <= AValue < 2^53, without the library call: below 2^53
// the fraction AValue - whole part is exact.
std::int64_t RoundHalfUp(double AValue)
{
    const auto whole = static_cast<std::int64_t>(AValue);
    return AValue - static_cast<double>(whole) >= 0.5 ? whole + 1 : whole;
}

// A date and a time of day joined as the serial convention has it: before
// day 0 the time counts away from zero.
TDateTime Combine(TDateTime ADate, TDateTime ATime)
{
    return ADate < 0 ? ADate - ATime : ADate + ATime;
}

// ---- formatting ---------------------------------------------------------------

char16_t Lower(char16_t c)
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

TPattern ReadPattern(std::u16string_view APattern, const TFormatSettings& ASettings)
{
    TPattern result;
    char16_t lastToken = 0;
    for (std::size_t i = 0; i < APattern.size();) {
        const char16_t c = APattern[i];
        if (c == u'"' || c == u'\'') {
            const std::size_t close = APattern.find(c, i + 1);
            const std::size_t end = close == std::u16string_view::npos ? APattern.size() : close;
            result.AddLiteral(APattern.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        if (c == u'/') { result.AddLiteral({&ASettings.DateSeparator, 1}); ++i; continue; }
        if (c == u':') { result.AddLiteral({&ASettings.TimeSeparator, 1}); ++i; continue; }
        char16_t token = Lower(c);
        if (token < u'a' || token > u'z') { result.AddLiteral(APattern.substr(i, 1)); ++i; continue; }
        std::size_t count = 1;
        while (i + count < APattern.size() && Lower(APattern[i + count]) == token) ++count;
        // After an hour, the next "m" is minutes; literals in between do not count.
        if (token == u'm' && lastToken == u'h') token = u'n';
        lastToken = token;
        const int digits = count >= 2 ? 2 : 1;
        switch (token) {
        case u'y': result.AddField(count <= 2 ? fYear2 : fYear, count <= 2 ? 2 : 4); break;
        case u'm': result.AddField(fMonth, digits); break;
        case u'd': result.AddField(fDay, digits); break;
        case u'h': result.AddField(fHour, digits); break;
        case u'n': result.AddField(fMinute, digits); break;
        case u's': result.AddField(fSecond, digits); break;
        case u'z': result.AddField(fMilliSecond, count >= 2 ? 3 : 1); break;
        default: result.AddLiteral(APattern.substr(i, count)); break;
        }
        i += count;
    }
    for (const char16_t c : result.Text) result.IsAscii = result.IsAscii && c < 0x80;
    if (result.IsAscii) result.AsciiText.assign(result.Text.begin(), result.Text.end());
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
        case TWidth::AtLeastOne: result.Fixed = false; break;
        }
        result.Template.append(piece.Width == TWidth::Three ? 3 : piece.Width == TWidth::Four ? 4 : 2, u'0');
    }
    if (result.IsAscii) result.AsciiTemplate.assign(result.Template.begin(), result.Template.end());
    return result;
}

constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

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
    case TWidth::Four: return WritePair(WritePair(AOut, AValue / 100), AValue % 100);
    case TWidth::AtLeastOne:
        if (AValue < 10) {
            *AOut = static_cast<C>('0' + AValue);
            return AOut + 1;
        }
        if (AValue < 100) return WritePair(AOut, AValue);
        [[fallthrough]];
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
    if (APattern.Fixed) {
        const C* const text = [&] {
            if constexpr (std::is_same_v<C, char>)
                return APattern.AsciiTemplate.data();
            else
                return APattern.Template.data();
        }();
        std::copy_n(text, APattern.MaxLength, AOut);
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

// ---- parsing ------------------------------------------------------------------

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

// The program's home form dd.mm.yyyy hh:nn:ss, without marks.
constexpr TLayout kHomeLayout{{u'd', u'm', u'y'}, u'.', 0, u':', 0, {}, {}};

// Whether two layouts read the same texts, marks aside; a literal that is
// its separator adds nothing.
bool SameDateTimeForm(const TLayout& A, const TLayout& B)
{
    const auto literal = [](char16_t ALiteral, char16_t ASeparator) { return ALiteral == ASeparator ? 0 : ALiteral; };
    return std::equal(A.Order, A.Order + 3, B.Order) && A.DateSeparator == B.DateSeparator &&
           literal(A.DateLiteral, A.DateSeparator) == literal(B.DateLiteral, B.DateSeparator) &&
           A.TimeSeparator == B.TimeSeparator &&
           literal(A.TimeLiteral, A.TimeSeparator) == literal(B.TimeLiteral, B.TimeSeparator);
}

// The fields of APattern in order (AFields of them at most) and the first
// literal between two of them.
int ScanPattern(std::u16string_view APattern, std::u16string_view AFields, char16_t* AOrder, char16_t& ALiteral)
{
    int found = 0;
    for (std::size_t i = 0; i < APattern.size(); ++i) {
        const char16_t c = Lower(APattern[i]);
        if (c == u'"' || c == u'\'') {
            const std::size_t close = APattern.find(APattern[i], i + 1);
            i = close == std::u16string_view::npos ? APattern.size() : close;
            continue;
        }
        if (AFields.find(c) != std::u16string_view::npos) {
            if (found < static_cast<int>(AFields.size()) && std::find(AOrder, AOrder + found, c) == AOrder + found)
                AOrder[found++] = c;
        } else if (found > 0 && found < static_cast<int>(AFields.size()) && !ALiteral && c != u'/' && c != u':' &&
                   !(c >= u'a' && c <= u'z')) {
            ALiteral = APattern[i];
        }
    }
    return found;
}

bool IsMarkText(std::u16string_view AText)
{
    return !AText.empty() && AText.size() <= TMark::kMaxLength &&
           std::none_of(AText.begin(), AText.end(), [](char16_t c) {
               return (c >= u'0' && c <= u'9') || c == u' ' || c == u'\t';
           });
}

bool SameMarkText(std::u16string_view A, std::u16string_view B)
{
    return std::equal(A.begin(), A.end(), B.begin(), B.end(),
                      [](char16_t a, char16_t b) { return Lower(a) == Lower(b); });
}

// Marks that a time could not be told apart by, or that would run into its
// digits and blanks, are left out: the settings then read 24-hour times only.
void SetMarks(TLayout& ALayout, std::u16string_view AAM, std::u16string_view APM)
{
    if (!IsMarkText(AAM) || !IsMarkText(APM) || SameMarkText(AAM, APM)) return;
    const auto set = [](TMark& AMark, std::u16string_view AText) {
        std::copy(AText.begin(), AText.end(), AMark.Text);
        AMark.Length = static_cast<std::uint8_t>(AText.size());
    };
    set(ALayout.AM, AAM);
    set(ALayout.PM, APM);
}

TLayout Layout(const TFormatSettings& ASettings)
{
    TLayout layout;
    layout.DateSeparator = ASettings.DateSeparator;
    layout.TimeSeparator = ASettings.TimeSeparator;
    char16_t order[3];
    if (ScanPattern(ASettings.ShortDateFormat, u"dmy", order, layout.DateLiteral) == 3)
        std::copy(order, order + 3, layout.Order);
    char16_t timeOrder[3];
    ScanPattern(ASettings.LongTimeFormat, u"hnm", timeOrder, layout.TimeLiteral);
    SetMarks(layout, ASettings.TimeAMString, ASettings.TimePMString);
    return layout;
}

// 12 AM is midnight, 12 PM noon; a 12-hour time has no hour 0 or 13.
bool TwelveToTwentyFour(bool APm, int& AHour)
{
    if (AHour < 1 || AHour > 12) return false;
    AHour = AHour % 12 + (APm ? 12 : 0);
    return true;
}

// A year written with one or two digits lies within 50 years of this year.
int ExpandYear(int AYear)
{
    const int thisYear = DecodeDateTime(Now()).Year;
    const int floor = thisYear - 50;
    int year = AYear + floor / 100 * 100;
    if (year < floor) year += 100;
    return year;
}

template <class C>
class TScanner {
public:
    TScanner(const C* ABegin, const C* AEnd) : FPos(ABegin), FEnd(AEnd)
    {
        while (FPos < FEnd && IsBlank(*FPos)) ++FPos;
        while (FEnd > FPos && IsBlank(FEnd[-1])) --FEnd;
    }

    bool AtEnd() const { return FPos == FEnd; }

    // 1..AMaxDigits decimal digits.
    bool Number(int AMaxDigits, int& AValue, int& ADigits)
    {
        AValue = 0;
        ADigits = 0;
        while (FPos < FEnd && Code(*FPos) >= u'0' && Code(*FPos) <= u'9') {
            if (++ADigits > AMaxDigits) return false;
            AValue = AValue * 10 + (Code(*FPos++) - u'0');
        }
        return ADigits > 0;
    }

    bool Separator(char16_t ASeparator, char16_t ALiteral)
    {
        if (FPos == FEnd) return false;
        const char16_t c = Code(*FPos);
        if (c != ASeparator && (ALiteral == 0 || c != ALiteral)) return false;
        ++FPos;
        return true;
    }

    bool Blanks()
    {
        const C* start = FPos;
        while (FPos < FEnd && IsBlank(*FPos)) ++FPos;
        return FPos != start;
    }

    // The half-day mark at the position, without regard to ASCII case: 1 for
    // AM, 2 for PM, 0 for none. Where both match, the longer one is taken.
    int HalfDay(const TLayout& ALayout)
    {
        const bool am = Matches(ALayout.AM), pm = Matches(ALayout.PM);
        if (!am && !pm) return 0;
        const bool isPm = pm && (!am || ALayout.PM.Length > ALayout.AM.Length);
        FPos += isPm ? ALayout.PM.Length : ALayout.AM.Length;
        return isPm ? 2 : 1;
    }

private:
    bool Matches(const TMark& AMark) const
    {
        if (AMark.Length == 0 || FEnd - FPos < AMark.Length) return false;
        for (std::size_t k = 0; k < AMark.Length; ++k)
            if (Lower(Code(FPos[k])) != Lower(AMark.Text[k])) return false;
        return true;
    }

    static char16_t Code(C c) { return static_cast<char16_t>(static_cast<std::make_unsigned_t<C>>(c)); }
    static bool IsBlank(C c) { return c == C(' ') || c == C('\t'); }

    const C* FPos;
    const C* FEnd;
};

template <class C>
char16_t CodeOf(C c)
{
    return static_cast<char16_t>(static_cast<std::make_unsigned_t<C>>(c));
}

// AWidth decimal digits at AText.
template <class C>
bool FixedNumber(const C* AText, int AWidth, int& AValue)
{
    AValue = 0;
    for (int k = 0; k < AWidth; ++k) {
        const char16_t c = CodeOf(AText[k]);
        if (c < u'0' || c > u'9') return false;
        AValue = AValue * 10 + (c - u'0');
    }
    return true;
}

bool IsSeparator(char16_t c, char16_t ASeparator, char16_t ALiteral)
{
    return c == ASeparator || (ALiteral != 0 && c == ALiteral);
}

// The form the program writes itself, read straight: two-digit day and
// month, four-digit year, and maybe a blank and two-digit hours, minutes and
// seconds, nothing around them. False for any other text, which the general
// reading then takes (and reads to the same value where this one succeeds).
template <class C>
bool ParseFullForm(std::basic_string_view<C> AText, TDateTime& AResult, const TLayout& ALayout)
{
    constexpr std::size_t kDateLength = 10, kDateTimeLength = 19;
    if (AText.size() != kDateLength && AText.size() != kDateTimeLength) return false;
    const C* const text = AText.data();
    int fields[3] = {};
    for (int k = 0, at = 0; k < 3; ++k) {
        if (k > 0 && !IsSeparator(CodeOf(text[at++]), ALayout.DateSeparator, ALayout.DateLiteral)) return false;
        const int width = ALayout.Order[k] == u'y' ? 4 : 2;
        if (!FixedNumber(text + at, width, fields[k])) return false;
        at += width;
    }
    int day = 0, month = 0, year = 0;
    for (int k = 0; k < 3; ++k) {
        if (ALayout.Order[k] == u'd') day = fields[k];
        if (ALayout.Order[k] == u'm') month = fields[k];
        if (ALayout.Order[k] == u'y') year = fields[k];
    }
    TDateTime date = 0;
    if (!TryEncodeDate(year, month, day, date)) return false;
    if (AText.size() == kDateLength) {
        AResult = date;
        return true;
    }
    int hour = 0, minute = 0, second = 0;
    TDateTime time = 0;
    const auto timeSeparator = [&](std::size_t AAt) {
        return IsSeparator(CodeOf(text[AAt]), ALayout.TimeSeparator, ALayout.TimeLiteral);
    };
    if (text[10] != C(' ') || !FixedNumber(text + 11, 2, hour) || !timeSeparator(13) ||
        !FixedNumber(text + 14, 2, minute) || !timeSeparator(16) || !FixedNumber(text + 17, 2, second) ||
        !TryEncodeTime(hour, minute, second, 0, time))
        return false;
    AResult = Combine(date, time);
    return true;
}

template <class C>
bool ParseDateTime(std::basic_string_view<C> AText, TDateTime& AResult, const TLayout& ALayout)
{
    if (ParseFullForm(AText, AResult, ALayout)) return true;
    TScanner<C> scan(AText.data(), AText.data() + AText.size());
    int day = 0, month = 0, year = 0, yearDigits = 0;
    for (int k = 0; k < 3; ++k) {
        if (k > 0 && !scan.Separator(ALayout.DateSeparator, ALayout.DateLiteral)) return false;
        const char16_t field = ALayout.Order[k];
        int value = 0, digits = 0;
        if (!scan.Number(field == u'y' ? 4 : 2, value, digits)) return false;
        if (field == u'd') day = value;
        if (field == u'm') month = value;
        if (field == u'y') { year = value; yearDigits = digits; }
    }
    if (yearDigits <= 2) year = ExpandYear(year);
    TDateTime date = 0;
    if (!TryEncodeDate(year, month, day, date)) return false;
    if (scan.AtEnd()) {
        AResult = date;
        return true;
    }
    // The time, 24-hour, or 12-hour with a mark before or after it.
    if (!scan.Blanks()) return false;
    int halfDay = scan.HalfDay(ALayout);
    if (halfDay) scan.Blanks();
    int hour = 0, minute = 0, second = 0, digits = 0;
    if (!scan.Number(2, hour, digits) || !scan.Separator(ALayout.TimeSeparator, ALayout.TimeLiteral) ||
        !scan.Number(2, minute, digits))
        return false;
    if (scan.Separator(ALayout.TimeSeparator, ALayout.TimeLiteral) && !scan.Number(2, second, digits)) return false;
    if (!halfDay && !scan.AtEnd()) {
        scan.Blanks();
        if (!(halfDay = scan.HalfDay(ALayout))) return false;
    }
    if (!scan.AtEnd() || (halfDay && !TwelveToTwentyFour(halfDay == 2, hour))) return false;
    TDateTime time = 0;
    if (!TryEncodeTime(hour, minute, second, 0, time)) return false;
    AResult = Combine(date, time);
    return true;
}

// ISO 8601 as people write it by hand or other programs store it: yyyy-mm-dd,
// maybe followed by T or blanks and hh:nn, maybe :ss. No fractions, no zones:
// a moment in another zone is not a local date-time.
template <class C>
bool ParseIso(std::basic_string_view<C> AText, TDateTime& AResult)
{
    TScanner<C> scan(AText.data(), AText.data() + AText.size());
    const auto fixed = [&](int AWidth, int& AValue) {
        int digits = 0;
        return scan.Number(AWidth, AValue, digits) && digits == AWidth;
    };
    int year = 0, month = 0, day = 0;
    TDateTime date = 0;
    if (!fixed(4, year) || !scan.Separator(u'-', 0) || !fixed(2, month) || !scan.Separator(u'-', 0) ||
        !fixed(2, day) || !TryEncodeDate(year, month, day, date))
        return false;
    if (scan.AtEnd()) {
        AResult = date;
        return true;
    }
    int hour = 0, minute = 0, second = 0;
    if (!scan.Separator(u'T', 0) && !scan.Blanks()) return false;
    if (!fixed(2, hour) || !scan.Separator(u':', 0) || !fixed(2, minute)) return false;
    if (scan.Separator(u':', 0) && !fixed(2, second)) return false;
    TDateTime time = 0;
    if (!scan.AtEnd() || !TryEncodeTime(hour, minute, second, 0, time)) return false;
    AResult = Combine(date, time);
    return true;
}

// The forms read when the settings' own does not read a text: the home form
// (unless it is the settings' own), then ISO 8601. ASCII only, so ANSI bytes
// are read as they stand.
template <class C>
bool ParseOtherForms(std::basic_string_view<C> AText, TDateTime& AResult, const TLayout& ALayout)
{
    return (!SameDateTimeForm(ALayout, kHomeLayout) && ParseDateTime(AText, AResult, kHomeLayout)) ||
           ParseIso(AText, AResult);
}

// ---- the text forms in force ---------------------------------------------------------

// The settings' patterns and layout, read once for as long as the settings
// stay the same: one per thread, so no lock.
struct TSettingsForms {
    explicit TSettingsForms(const TFormatSettings& ASettings)
        : Settings(ASettings), Date(ReadPattern(ASettings.ShortDateFormat, ASettings)),
          Time(ReadPattern(ASettings.LongTimeFormat, ASettings)), Parse(Layout(ASettings))
    {
        const auto asciiMark = [](const TMark& AMark) {
            return std::all_of(AMark.Text, AMark.Text + AMark.Length, [](char16_t c) { return c < 0x80; });
        };
        AsciiLayout = Parse.DateSeparator < 0x80 && Parse.DateLiteral < 0x80 && Parse.TimeSeparator < 0x80 &&
                      Parse.TimeLiteral < 0x80 && asciiMark(Parse.AM) && asciiMark(Parse.PM);
    }

    TFormatSettings Settings;
    TPattern Date;
    TPattern Time;
    TLayout Parse;
    bool AsciiLayout = true; // every byte of a date-time text in these settings is ASCII
    // The record of FormatSettings() these were last asked for with, if so:
    // such a record never changes and is never freed, so its address alone
    // says these forms are its own.
    const TFormatSettings* InForce = nullptr;
};

bool SameText(const std::u16string& A, const std::u16string& B)
{
    return A.size() == B.size() && std::memcmp(A.data(), B.data(), A.size() * sizeof(char16_t)) == 0;
}

// What the text forms depend on.
bool SameForms(const TFormatSettings& A, const TFormatSettings& B)
{
    return A.DateSeparator == B.DateSeparator && A.TimeSeparator == B.TimeSeparator &&
           SameText(A.ShortDateFormat, B.ShortDateFormat) && SameText(A.LongTimeFormat, B.LongTimeFormat) &&
           SameText(A.TimeAMString, B.TimeAMString) && SameText(A.TimePMString, B.TimePMString);
}

const TSettingsForms& FormsOf(const TFormatSettings& ASettings)
{
    thread_local std::optional<TSettingsForms> forms;
    if (forms && forms->InForce == &ASettings) return *forms;
    if (!forms || !SameForms(forms->Settings, ASettings)) forms.emplace(ASettings);
    forms->InForce = &ASettings == &FormatSettings() ? &ASettings : nullptr;
    return *forms;
}

// The last few patterns of FormatDateTime (a log writes one or two, again and
// again), per thread.
const TPattern& PatternOf(std::u16string_view APattern, const TFormatSettings& ASettings)
{
    struct TKept {
        std::u16string Source;
        char16_t DateSeparator, TimeSeparator;
        TPattern Pattern;
    };
    constexpr std::size_t kKept = 4;
    thread_local std::array<std::optional<TKept>, kKept> kept;
    thread_local std::size_t next = 0;
    for (const std::optional<TKept>& entry : kept)
        if (entry && entry->Source == APattern && entry->DateSeparator == ASettings.DateSeparator &&
            entry->TimeSeparator == ASettings.TimeSeparator)
            return entry->Pattern;
    std::optional<TKept>& entry = kept[next];
    next = (next + 1) % kKept;
    entry.emplace(TKept{std::u16string(APattern), ASettings.DateSeparator, ASettings.TimeSeparator,
                        ReadPattern(APattern, ASettings)});
    return entry->Pattern;
}

// ANSI text read in a layout: as bytes when every character of the layout is
// ASCII (any other byte then fails the parse as its wide form would),
// widened otherwise.
bool ParseAnsiDateTime(std::string_view AText, TDateTime& AResult, const TLayout& ALayout, bool AAsciiLayout)
{
    if (AAsciiLayout) return ParseDateTime(AText, AResult, ALayout);
    return ParseDateTime(std::u16string_view(AnsiToWide(AText)), AResult, ALayout);
}

// DateTimeToStr's text appended to AOut.
template <class C>
void AppendDateTime(std::basic_string<C>& AOut, TDateTime AValue, const TSettingsForms& AForms)
{
    const TDateTimeParts parts = DecodeDateTime(AValue);
    const TFieldValues values = FieldValues(parts);
    const bool withTime = parts.Hour || parts.Minute || parts.Second;
    const std::size_t start = AOut.size();
    AOut.resize(start + AForms.Date.MaxLength + (withTime ? 1 + AForms.Time.MaxLength : 0));
    C* out = WriteFormatted(AOut.data() + start, AForms.Date, values);
    if (withTime) {
        *out++ = C(' ');
        out = WriteFormatted(out, AForms.Time, values);
    }
    AOut.resize(static_cast<std::size_t>(out - AOut.data()));
}

// ---- the clock ----------------------------------------------------------------

std::mutex gClockLock;
TClock gClock;
std::atomic<bool> gClockSet{false}; // the system clock needs no lock

// The local date and time of one second, kept per thread while the seconds
// and the time zone stay the same: localtime_r takes a lock and searches the
// zone's transitions, and a log writes many lines within one second.
struct TLocalSecond {
    std::time_t Second = 0;
    const char* ZoneNames[2] = {nullptr, nullptr}; // tzset() changes these with the zone
    long ZoneOffset = 0;
    int ZoneDaylight = 0;
    TDateTimeParts Parts;
    bool Valid = false;

    bool Holds(std::time_t ASecond) const
    {
        return Valid && Second == ASecond && ZoneNames[0] == tzname[0] && ZoneNames[1] == tzname[1] &&
               ZoneOffset == timezone && ZoneDaylight == daylight;
    }

    void Read(std::time_t ASecond)
    {
        tm local{};
        localtime_r(&ASecond, &local); // a failure leaves day 0 of month 1 of 1900, which the check below refuses
        Second = ASecond;
        ZoneNames[0] = tzname[0];
        ZoneNames[1] = tzname[1];
        ZoneOffset = timezone;
        ZoneDaylight = daylight;
        Parts = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                 std::min(local.tm_sec, 59), 0};
        TDateTime date = 0;
        if (!TryEncodeDate(Parts.Year, Parts.Month, Parts.Day, date)) {
            // A moment outside the calendar reads as day 0 at its time of day.
            const TDateTimeParts dayZero;
            Parts.Year = dayZero.Year;
            Parts.Month = dayZero.Month;
            Parts.Day = dayZero.Day;
        }
        Valid = true;
    }
};

TDateTimeParts SystemNowParts()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return LocalDateTimeParts(now.tv_sec, now.tv_nsec);
}

TDateTime PartsToDateTime(const TDateTimeParts& AParts)
{
    TDateTime date = 0, time = 0;
    TryEncodeDate(AParts.Year, AParts.Month, AParts.Day, date);
    TryEncodeTime(AParts.Hour, AParts.Minute, AParts.Second, AParts.MilliSecond, time);
    return Combine(date, time);
}

// The clock a test set, or none.
TClock SetClockOrNone()
{
    if (!gClockSet.load(std::memory_order_acquire)) return {};
    std::lock_guard guard(gClockLock);
    return gClock;
}

} // namespace

bool TryEncodeDate(int AYear, int AMonth, int ADay, TDateTime& AResult)
{
    if (AYear < 1 || AYear > 9999 || AMonth < 1 || AMonth > 12 || ADay < 1 || ADay > DaysInMonth(AYear, AMonth))
        return false;
    AResult = static_cast<TDateTime>(DaysFromCivil(AYear, AMonth, ADay) + kUnixEpoch);
    return true;
}

bool TryEncodeTime(int AHour, int AMinute, int ASecond, int AMilliSecond, TDateTime& AResult)
{
    if (AHour < 0 || AHour > 23 || AMinute < 0 || AMinute > 59 || ASecond < 0 || ASecond > 59 || AMilliSecond < 0 ||
        AMilliSecond > 999)
        return false;
    const std::int64_t ms = ((AHour * 60 + AMinute) * 60 + ASecond) * 1000LL + AMilliSecond;
    AResult = static_cast<TDateTime>(ms) / kMSecsPerDay;
    return true;
}

TDateTime EncodeDate(int AYear, int AMonth, int ADay)
{
    TDateTime result = 0;
    if (!TryEncodeDate(AYear, AMonth, ADay, result)) throw EConvertError("Invalid argument to date encode");
    return result;
}

TDateTime EncodeTime(int AHour, int AMinute, int ASecond, int AMilliSecond)
{
    TDateTime result = 0;
    if (!TryEncodeTime(AHour, AMinute, ASecond, AMilliSecond, result))
        throw EConvertError("Invalid argument to time encode");
    return result;
}

TDateTime EncodeDateTime(const TDateTimeParts& AParts)
{
    return Combine(EncodeDate(AParts.Year, AParts.Month, AParts.Day),
                   EncodeTime(AParts.Hour, AParts.Minute, AParts.Second, AParts.MilliSecond));
}

TDateTimeParts DecodeDateTime(TDateTime AValue)
{
    if (std::isnan(AValue)) AValue = 0;
    const bool negative = AValue < 0;
    // Clamped before rounding: the largest serials would overflow.
    const std::int64_t lastDay = negative ? -kFirstDay : kLastDay;
    const double magnitude = std::min(std::fabs(AValue), static_cast<double>(lastDay + 1));
    const std::int64_t total =
        std::min<std::int64_t>(RoundHalfUp(magnitude * kMSecsPerDay), (lastDay + 1) * kMSecsPerDay - 1);
    const std::int64_t days = total / kMSecsPerDay;
    const auto ms = static_cast<std::uint32_t>(total - days * kMSecsPerDay); // of the day: 32 bits do
    TDateTimeParts parts;
    CivilFromDays((negative ? -days : days) - kUnixEpoch, parts.Year, parts.Month, parts.Day);
    const std::uint32_t seconds = ms / 1000, minutes = seconds / 60;
    parts.MilliSecond = static_cast<int>(ms % 1000);
    parts.Second = static_cast<int>(seconds % 60);
    parts.Minute = static_cast<int>(minutes % 60);
    parts.Hour = static_cast<int>(minutes / 60);
    return parts;
}

TDateTimeParts LocalDateTimeParts(std::time_t ASeconds, long ANanoSeconds)
{
    thread_local TLocalSecond kept;
    if (!kept.Holds(ASeconds)) kept.Read(ASeconds);
    TDateTimeParts parts = kept.Parts;
    parts.MilliSecond = static_cast<int>(ANanoSeconds / 1000000);
    return parts;
}

TDateTime Now()
{
    if (const TClock clock = SetClockOrNone()) return clock();
    return PartsToDateTime(SystemNowParts());
}

TDateTimeParts NowParts()
{
    if (const TClock clock = SetClockOrNone()) return DecodeDateTime(clock());
    return SystemNowParts();
}

void SetClock(TClock AClock)
{
    std::lock_guard guard(gClockLock);
    gClock = std::move(AClock);
    gClockSet.store(static_cast<bool>(gClock), std::memory_order_release);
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
    result.reserve(20);
    AppendDateTime(result, AValue, FormsOf(ASettings));
    return result;
}

void AppendDateTimeToAnsi(std::string& AOut, TDateTime AValue, const TFormatSettings& ASettings)
{
    const TSettingsForms& forms = FormsOf(ASettings);
    if (forms.Date.IsAscii && forms.Time.IsAscii) {
        AppendDateTime(AOut, AValue, forms); // ASCII is the same bytes in every code page this program takes
        return;
    }
    std::u16string wide;
    AppendDateTime(wide, AValue, forms);
    AppendWideToAnsi(AOut, wide);
}

// The readings copy the layout out of the kept forms: a two-digit year asks the clock,
// and a test's clock may use other settings.
bool TryStrToDateTime(std::u16string_view AText, TDateTime& AResult, const TFormatSettings& ASettings)
{
    const TLayout layout = FormsOf(ASettings).Parse;
    return ParseDateTime(AText, AResult, layout);
}

bool TryStrToDateTime(std::string_view AText, TDateTime& AResult, const TFormatSettings& ASettings)
{
    const TSettingsForms& forms = FormsOf(ASettings);
    const TLayout layout = forms.Parse;
    return ParseAnsiDateTime(AText, AResult, layout, forms.AsciiLayout);
}

bool TryStrToDateTimeLenient(std::u16string_view AText, TDateTime& AResult, const TFormatSettings& ASettings)
{
    const TLayout layout = FormsOf(ASettings).Parse;
    return ParseDateTime(AText, AResult, layout) || ParseOtherForms(AText, AResult, layout);
}

bool TryStrToDateTimeLenient(std::string_view AText, TDateTime& AResult, const TFormatSettings& ASettings)
{
    const TSettingsForms& forms = FormsOf(ASettings);
    const TLayout layout = forms.Parse;
    return ParseAnsiDateTime(AText, AResult, layout, forms.AsciiLayout) || ParseOtherForms(AText, AResult, layout);
}

TDateTime StrToDateTime(std::u16string_view AText, const TFormatSettings& ASettings)
{
    TDateTime result = 0;
    if (!TryStrToDateTime(AText, result, ASettings))
        throw EConvertError("'" + WideToUtf8(AText) + "' is not a valid date and time");
    return result;
}

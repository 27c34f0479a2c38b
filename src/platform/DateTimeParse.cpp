#include "platform/DateTimeParse.h"

#include "platform/AnsiText.h"
#include "platform/DateTimeCalendar.h"
#include "platform/DateTimeForms.h"
#include "platform/DateTimeFormat.h"
#include "platform/Errors.h"

#include <algorithm>
#include <type_traits>

namespace {

// The program's home form dd.mm.yyyy hh:nn:ss, without marks.
constexpr TLayout kHomeLayout{{u'd', u'm', u'y'}, u'.', 0, u':', 0, {}, {}};
// What the program writes under en_US (mm/dd/yyyy and a 24-hour time), what
// that locale writes itself (its 12-hour time with AM or PM) and what the C
// and POSIX locales write (mm/dd/yy hh:nn:ss): one month-first slash form.
constexpr TLayout kMonthFirstSlashLayout{{u'm', u'd', u'y'}, u'/', 0, u':', 0, {{u'A', u'M'}, 2}, {{u'P', u'M'}, 2}};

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
        const char16_t c = LowerAscii(APattern[i]);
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
                      [](char16_t a, char16_t b) { return LowerAscii(a) == LowerAscii(b); });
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
            if (LowerAscii(Code(FPos[k])) != LowerAscii(AMark.Text[k])) return false;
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
    AResult = CombineDateAndTime(date, time);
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
    AResult = CombineDateAndTime(date, time);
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
    AResult = CombineDateAndTime(date, time);
    return true;
}

// The forms read when the settings' own does not read a text: the home form
// (unless it is the settings' own), ISO 8601, then the other locales' forms,
// last so that a date they could read another way keeps the settings' way.
// ASCII only, so ANSI bytes are read as they stand.
template <class C>
TDateTimeForm ParseOtherForms(std::basic_string_view<C> AText, TDateTime& AResult, const TLayout& ALayout)
{
    if (!SameDateTimeForm(ALayout, kHomeLayout) && ParseDateTime(AText, AResult, kHomeLayout))
        return TDateTimeForm::Home;
    if (ParseIso(AText, AResult)) return TDateTimeForm::Iso;
    if (ParseDateTime(AText, AResult, kMonthFirstSlashLayout)) return TDateTimeForm::OtherLocale;
    return TDateTimeForm::None;
}

// ANSI text read in a layout: as bytes when every character of the layout is
// ASCII (any other byte then fails the parse as its wide form would),
// widened otherwise.
bool ParseAnsiDateTime(std::string_view AText, TDateTime& AResult, const TLayout& ALayout, bool AAsciiLayout)
{
    if (AAsciiLayout) return ParseDateTime(AText, AResult, ALayout);
    return ParseDateTime(std::u16string_view(AnsiToWide(AText)), AResult, ALayout);
}

} // namespace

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

bool IsAsciiLayout(const TLayout& ALayout)
{
    const auto asciiMark = [](const TMark& AMark) {
        return std::all_of(AMark.Text, AMark.Text + AMark.Length, [](char16_t c) { return c < 0x80; });
    };
    return ALayout.DateSeparator < 0x80 && ALayout.DateLiteral < 0x80 && ALayout.TimeSeparator < 0x80 &&
           ALayout.TimeLiteral < 0x80 && asciiMark(ALayout.AM) && asciiMark(ALayout.PM);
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

TDateTimeForm ReadStoredDateTime(std::u16string_view AText, TDateTime& AResult, const TFormatSettings& ASettings)
{
    const TLayout layout = FormsOf(ASettings).Parse;
    if (ParseDateTime(AText, AResult, layout)) return TDateTimeForm::Settings;
    return ParseOtherForms(AText, AResult, layout);
}

TDateTimeForm ReadStoredDateTime(std::string_view AText, TDateTime& AResult, const TFormatSettings& ASettings)
{
    const TSettingsForms& forms = FormsOf(ASettings);
    const TLayout layout = forms.Parse;
    if (ParseAnsiDateTime(AText, AResult, layout, forms.AsciiLayout)) return TDateTimeForm::Settings;
    return ParseOtherForms(AText, AResult, layout);
}

bool TryStrToDateTimeLenient(std::u16string_view AText, TDateTime& AResult, const TFormatSettings& ASettings)
{
    return ReadStoredDateTime(AText, AResult, ASettings) != TDateTimeForm::None;
}

bool TryStrToDateTimeLenient(std::string_view AText, TDateTime& AResult, const TFormatSettings& ASettings)
{
    return ReadStoredDateTime(AText, AResult, ASettings) != TDateTimeForm::None;
}

TDateTime StrToDateTime(std::u16string_view AText, const TFormatSettings& ASettings)
{
    TDateTime result = 0;
    if (!TryStrToDateTime(AText, result, ASettings))
        throw EConvertError("'" + WideToUtf8(AText) + "' is not a valid date and time");
    return result;
}

#include "platform/DateTime.h"

#include "platform/AnsiText.h"
#include "platform/Errors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <type_traits>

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

void CivilFromDays(std::int64_t ADays, int& AYear, int& AMonth, int& ADay)
{
    const std::int64_t z = ADays + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    ADay = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    AMonth = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    AYear = static_cast<int>(yoe + era * 400 + (AMonth <= 2));
}

// A date and a time of day joined as the serial convention has it: before
// day 0 the time counts away from zero.
TDateTime Combine(TDateTime ADate, TDateTime ATime)
{
    return ADate < 0 ? ADate - ATime : ADate + ATime;
}

// ---- formatting ---------------------------------------------------------------

void AppendNumber(std::u16string& AOut, int AValue, int ADigits)
{
    char16_t buffer[12];
    int length = 0;
    unsigned value = static_cast<unsigned>(AValue < 0 ? -AValue : AValue);
    do {
        buffer[length++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value);
    while (length < ADigits) buffer[length++] = u'0';
    if (AValue < 0) AOut.push_back(u'-');
    while (length) AOut.push_back(buffer[--length]);
}

char16_t Lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

void AppendFormatted(std::u16string& AOut, std::u16string_view APattern, const TDateTimeParts& AParts,
                     const TFormatSettings& ASettings)
{
    char16_t lastToken = 0;
    for (std::size_t i = 0; i < APattern.size();) {
        const char16_t c = APattern[i];
        if (c == u'"' || c == u'\'') {
            const std::size_t close = APattern.find(c, i + 1);
            const std::size_t end = close == std::u16string_view::npos ? APattern.size() : close;
            AOut.append(APattern.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        if (c == u'/') { AOut.push_back(ASettings.DateSeparator); ++i; continue; }
        if (c == u':') { AOut.push_back(ASettings.TimeSeparator); ++i; continue; }
        char16_t token = Lower(c);
        if (token < u'a' || token > u'z') { AOut.push_back(c); ++i; continue; }
        std::size_t count = 1;
        while (i + count < APattern.size() && Lower(APattern[i + count]) == token) ++count;
        // After an hour, the next "m" is minutes; literals in between do not count.
        if (token == u'm' && lastToken == u'h') token = u'n';
        lastToken = token;
        const int digits = count >= 2 ? 2 : 1;
        switch (token) {
        case u'y': AppendNumber(AOut, count <= 2 ? AParts.Year % 100 : AParts.Year, count <= 2 ? 2 : 4); break;
        case u'm': AppendNumber(AOut, AParts.Month, digits); break;
        case u'd': AppendNumber(AOut, AParts.Day, digits); break;
        case u'h': AppendNumber(AOut, AParts.Hour, digits); break;
        case u'n': AppendNumber(AOut, AParts.Minute, digits); break;
        case u's': AppendNumber(AOut, AParts.Second, digits); break;
        case u'z': AppendNumber(AOut, AParts.MilliSecond, count >= 2 ? 3 : 1); break;
        default: AOut.append(APattern.substr(i, count)); break;
        }
        i += count;
    }
}

// ---- parsing ------------------------------------------------------------------

// Where the settings put day, month and year, and the separators the text may
// use: the settings' own, and a literal the format writes in its place.
struct TLayout {
    char16_t Order[3] = {u'd', u'm', u'y'};
    char16_t DateSeparator, DateLiteral = 0;
    char16_t TimeSeparator, TimeLiteral = 0;
};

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
    return layout;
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

private:
    static char16_t Code(C c) { return static_cast<char16_t>(static_cast<std::make_unsigned_t<C>>(c)); }
    static bool IsBlank(C c) { return c == C(' ') || c == C('\t'); }

    const C* FPos;
    const C* FEnd;
};

template <class C>
bool ParseDateTime(std::basic_string_view<C> AText, TDateTime& AResult, const TLayout& ALayout)
{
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
    int hour = 0, minute = 0, second = 0, digits = 0;
    if (!scan.Blanks() || !scan.Number(2, hour, digits)) return false;
    if (!scan.Separator(ALayout.TimeSeparator, ALayout.TimeLiteral) || !scan.Number(2, minute, digits)) return false;
    if (!scan.AtEnd() && (!scan.Separator(ALayout.TimeSeparator, ALayout.TimeLiteral) ||
                          !scan.Number(2, second, digits)))
        return false;
    TDateTime time = 0;
    if (!scan.AtEnd() || !TryEncodeTime(hour, minute, second, 0, time)) return false;
    AResult = Combine(date, time);
    return true;
}

// ---- the clock ----------------------------------------------------------------

std::mutex gClockLock;
TClock gClock;

TDateTime SystemNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    TDateTime date = 0, time = 0;
    TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date);
    TryEncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), static_cast<int>(now.tv_nsec / 1000000),
                  time);
    return Combine(date, time);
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
    // Clamped before rounding: the largest serials would overflow llround.
    const std::int64_t lastDay = negative ? -kFirstDay : kLastDay;
    const double magnitude = std::min(std::fabs(AValue), static_cast<double>(lastDay + 1));
    const std::int64_t total =
        std::min<std::int64_t>(std::llround(magnitude * kMSecsPerDay), (lastDay + 1) * kMSecsPerDay - 1);
    const std::int64_t days = total / kMSecsPerDay;
    std::int64_t ms = total % kMSecsPerDay;
    TDateTimeParts parts;
    CivilFromDays((negative ? -days : days) - kUnixEpoch, parts.Year, parts.Month, parts.Day);
    parts.MilliSecond = static_cast<int>(ms % 1000);
    ms /= 1000;
    parts.Second = static_cast<int>(ms % 60);
    ms /= 60;
    parts.Minute = static_cast<int>(ms % 60);
    parts.Hour = static_cast<int>(ms / 60);
    return parts;
}

TDateTime Now()
{
    TClock clock;
    {
        std::lock_guard guard(gClockLock);
        clock = gClock;
    }
    return clock ? clock() : SystemNow();
}

void SetClock(TClock AClock)
{
    std::lock_guard guard(gClockLock);
    gClock = std::move(AClock);
}

std::u16string FormatDateTime(std::u16string_view APattern, TDateTime AValue, const TFormatSettings& ASettings)
{
    std::u16string result;
    AppendFormatted(result, APattern, DecodeDateTime(AValue), ASettings);
    return result;
}

std::u16string DateTimeToStr(TDateTime AValue, const TFormatSettings& ASettings)
{
    const TDateTimeParts parts = DecodeDateTime(AValue);
    std::u16string result;
    result.reserve(20);
    AppendFormatted(result, ASettings.ShortDateFormat, parts, ASettings);
    if (parts.Hour || parts.Minute || parts.Second) {
        result.push_back(u' ');
        AppendFormatted(result, ASettings.LongTimeFormat, parts, ASettings);
    }
    return result;
}

bool TryStrToDateTime(std::u16string_view AText, TDateTime& AResult, const TFormatSettings& ASettings)
{
    return ParseDateTime(AText, AResult, Layout(ASettings));
}

bool TryStrToDateTime(std::string_view AText, TDateTime& AResult, const TFormatSettings& ASettings)
{
    const TLayout layout = Layout(ASettings);
    const bool ascii = layout.DateSeparator < 0x80 && layout.DateLiteral < 0x80 && layout.TimeSeparator < 0x80 &&
                       layout.TimeLiteral < 0x80;
    // Every byte of a date-time text is ASCII then; any other byte fails the
    // parse as its wide form would.
    if (ascii) return ParseDateTime(AText, AResult, layout);
    return ParseDateTime(std::u16string_view(AnsiToWide(AText)), AResult, layout);
}

TDateTime StrToDateTime(std::u16string_view AText, const TFormatSettings& ASettings)
{
    TDateTime result = 0;
    if (!TryStrToDateTime(AText, result, ASettings))
        throw EConvertError("'" + WideToUtf8(AText) + "' is not a valid date and time");
    return result;
}

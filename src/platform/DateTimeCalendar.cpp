/*
 * Converts between calendar fields and serial day values with integer arithmetic on the proleptic
 * Gregorian calendar. Encoding checks the ranges, counts days from 1970-01-01 and shifts them by
 * kUnixEpoch to the 1899 base; a time becomes a fraction of a day. The Try functions report bad
 * input by returning false, and the throwing ones wrap them. Decoding turns the value into whole
 * milliseconds first, then splits these into day and time of day, so rounding carries into every
 * field. No state is kept between calls.
 */
#include "platform/DateTimeCalendar.h"

#include "platform/Errors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr std::int64_t kMSecsPerDay = 86400000;
constexpr std::int64_t kUnixEpoch = 25569;        // 1970-01-01 as a serial day
constexpr std::int64_t kFirstDay = -693593;       // 0001-01-01
constexpr std::int64_t kLastDay = 2958465;        // 9999-12-31

bool IsLeapYear(int AYear)
{
    return AYear % 4 == 0 && (AYear % 100 != 0 || AYear % 400 == 0);
}

// AMonth must be 1..12, as it indexes the table unchecked.
int DaysInMonth(int AYear, int AMonth)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return AMonth == 2 && IsLeapYear(AYear) ? 29 : kDays[AMonth - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back (the
// era-based algorithms of H. Hinnant).
std::int64_t DaysFromCivil(int AYear, int AMonth, int ADay)
{
    // January and February count as months 10 and 11 of the previous year, so the leap day falls
    // at the year's end. For 1970-01-01: y 1969, era 4, yoe 369, doy 306, doe 135080, and 4 *
    // 146097 + 135080 - 719468 = 0.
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
    // A negative ADays wraps in the cast, and adding kShift wraps it back to the right positive
    // count. Day 0 gives n 12699422, century 347, dayOfCentury 25508, yearOfCentury 69 and
    // dayOfYear 306, hence 1 January 1970.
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

} // namespace

bool TryEncodeDate(int AYear, int AMonth, int ADay, TDateTime& AResult)
{
    // The month is tested before DaysInMonth is called, which relies on it. On failure AResult is
    // left untouched.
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
    // At most 86399999, so the fraction stays below 1; 18:00 gives 64800000 / 86400000 = 0.75.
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
    return CombineDateAndTime(EncodeDate(AParts.Year, AParts.Month, AParts.Day),
                              EncodeTime(AParts.Hour, AParts.Minute, AParts.Second, AParts.MilliSecond));
}

TDateTimeParts DecodeDateTime(TDateTime AValue)
{
    // NaN would pass through the clamp below, and converting it to an integer is undefined.
    if (std::isnan(AValue)) AValue = 0;
    const bool negative = AValue < 0;
    // Clamped before rounding: the largest serials would overflow.
    const std::int64_t lastDay = negative ? -kFirstDay : kLastDay;
    const double magnitude = std::min(std::fabs(AValue), static_cast<double>(lastDay + 1));
    // The clamped magnitude can still be the midnight after the last day; taking off one
    // millisecond keeps it at 23:59:59.999 of the last day.
    const std::int64_t total =
        std::min<std::int64_t>(RoundHalfUp(magnitude * kMSecsPerDay), (lastDay + 1) * kMSecsPerDay - 1);
    const std::int64_t days = total / kMSecsPerDay;
    const auto ms = static_cast<std::uint32_t>(total - days * kMSecsPerDay); // of the day: 32 bits do
    TDateTimeParts parts;
    // Only the day count takes the sign back: -1.25 is day -1 at 06:00, 29 December 1899, and
    // -0.25 decodes just like 0.25.
    CivilFromDays((negative ? -days : days) - kUnixEpoch, parts.Year, parts.Month, parts.Day);
    const std::uint32_t seconds = ms / 1000, minutes = seconds / 60;
    parts.MilliSecond = static_cast<int>(ms % 1000);
    parts.Second = static_cast<int>(seconds % 60);
    parts.Minute = static_cast<int>(minutes % 60);
    parts.Hour = static_cast<int>(minutes / 60);
    return parts;
}

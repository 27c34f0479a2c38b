#pragma once
// Date-time: a double counting days since 30 December 1899; the fraction is the
// time of day. Calendar arithmetic is done by hand (no mktime, no QDateTime).
#include "platform/RegionalSettings.h"

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

using TDateTime = double;

inline constexpr double HoursPerDay = 24.0;
inline constexpr double OneHour = 1.0 / 24.0;

struct TDateTimeParts {
    int Year = 1899, Month = 12, Day = 30;
    int Hour = 0, Minute = 0, Second = 0, MilliSecond = 0;
    bool operator==(const TDateTimeParts&) const = default;
};

bool TryEncodeDate(int AYear, int AMonth, int ADay, TDateTime& AResult);
bool TryEncodeTime(int AHour, int AMinute, int ASecond, int AMilliSecond, TDateTime& AResult);
TDateTime EncodeDate(int AYear, int AMonth, int ADay);                 // throws EConvertError
TDateTime EncodeTime(int AHour, int AMinute, int ASecond, int AMilliSecond); // throws EConvertError
TDateTime EncodeDateTime(const TDateTimeParts& AParts);                // throws EConvertError
// Rounds to the nearest millisecond; negative values keep their time of day
// as the absolute fraction, as the serial date convention has it. Values out
// of the years 1..9999 are clamped to that range; NaN reads as 0.
TDateTimeParts DecodeDateTime(TDateTime AValue);

// The current local date-time, from the clock in force (the system's unless a
// test set one).
TDateTime Now();
// DecodeDateTime(Now()), without the way through a date value.
TDateTimeParts NowParts();
using TClock = std::function<TDateTime()>;
void SetClock(TClock AClock); // empty resets to the system clock
// The local date-time of a moment of the system clock, as localtime_r reads
// it, to the millisecond; a leap second reads as second 59 and a moment
// outside the years 1..9999 as day 0 at its time of day.
TDateTimeParts LocalDateTimeParts(std::time_t ASeconds, long ANanoSeconds);

// Pattern letters: d dd m mm yy yyyy h hh n nn s ss z zzz; "mm" right after an
// "h"/"hh" means minutes; '/' is the date separator, ':' the time separator;
// text in double or single quotes is literal; any other character is literal.
std::u16string FormatDateTime(std::u16string_view APattern, TDateTime AValue,
                              const TFormatSettings& ASettings = FormatSettings());

// The short date, then (unless hours, minutes and seconds are all zero) a blank
// and the long time. Milliseconds are never written.
std::u16string DateTimeToStr(TDateTime AValue, const TFormatSettings& ASettings = FormatSettings());
// The bytes of WideToAnsi(DateTimeToStr(...)) appended to AOut.
void AppendDateTimeToAnsi(std::string& AOut, TDateTime AValue,
                          const TFormatSettings& ASettings = FormatSettings());
// The reverse of DateTimeToStr: a date alone gives midnight, and where the
// settings have half-day marks a time may be 12-hour with a mark before or
// after it. False for any text that is not a date-time in these settings.
bool TryStrToDateTime(std::u16string_view AText, TDateTime& AResult,
                      const TFormatSettings& ASettings = FormatSettings());
// The same over ANSI text, without widening it first where the settings'
// separators are ASCII (the task file is read this way, line by line).
bool TryStrToDateTime(std::string_view AText, TDateTime& AResult,
                      const TFormatSettings& ASettings = FormatSettings());
// Reading of stored date-times, which may come from another locale, another
// machine or a hand: the settings' own form first, then the program's home
// form dd.mm.yyyy hh:nn:ss, then ISO 8601 (yyyy-mm-dd, then T or a blank and
// hh:nn:ss), then the forms written under the other common locales: month
// first with slashes (en_US, with a 24-hour time or a 12-hour one with AM or
// PM; C and POSIX, with a two-digit year). The first that reads the whole
// text wins, so a text the settings read is never read another way.
bool TryStrToDateTimeLenient(std::u16string_view AText, TDateTime& AResult,
                             const TFormatSettings& ASettings = FormatSettings());
bool TryStrToDateTimeLenient(std::string_view AText, TDateTime& AResult,
                             const TFormatSettings& ASettings = FormatSettings());
// Which form read a stored date-time.
enum class TDateTimeForm : unsigned char { None, Settings, Home, Iso, OtherLocale };
// The same reading, answering the form that read the text (None: no form did).
TDateTimeForm ReadStoredDateTime(std::u16string_view AText, TDateTime& AResult,
                                 const TFormatSettings& ASettings = FormatSettings());
TDateTimeForm ReadStoredDateTime(std::string_view AText, TDateTime& AResult,
                                 const TFormatSettings& ASettings = FormatSettings());
TDateTime StrToDateTime(std::u16string_view AText,
                        const TFormatSettings& ASettings = FormatSettings()); // throws EConvertError

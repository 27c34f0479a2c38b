#pragma once
// The user's regional formats, read once from the process locale. Where the
// locale writes a two-digit year (C, POSIX) the program's home formats
// dd.mm.yyyy and hh:nn:ss stand in, so no year is lost. Tests pin them.
#include <string>
#include <string_view>

struct TFormatSettings {
    std::u16string ShortDateFormat = u"dd.mm.yyyy"; // '/' stands for DateSeparator
    std::u16string LongTimeFormat = u"hh:nn:ss";    // ':' stands for TimeSeparator
    char16_t DateSeparator = u'.';
    char16_t TimeSeparator = u':';
    char16_t DecimalSeparator = u',';
    // The half-day marks of the locale's 12-hour clock ("AM", "PM"), empty
    // where it has none. Only read: times are written 24-hour.
    std::u16string TimeAMString;
    std::u16string TimePMString;

    bool operator==(const TFormatSettings&) const = default;
};

// The settings in force: pinned ones if any, otherwise the locale's. A record
// it answers never changes and lives as long as the process, so its address
// identifies its content.
const TFormatSettings& FormatSettings();
// Whether ASettings is the record FormatSettings() answers now, one whose
// address may stand for its content.
bool IsSettingsInForce(const TFormatSettings& ASettings);
// The program's home formats (a default-constructed record).
TFormatSettings HomeFormatSettings();
// Reads a locale by name ("" for the environment's) without changing the
// process locale; falls back to the home formats where the locale's date
// has a two-digit year or the locale is unknown.
TFormatSettings ReadLocaleFormatSettings(const char* ALocaleName = "");
// A locale's 12-hour clock: its format (T_FMT_AMPM) and half-day marks
// (AM_STR, PM_STR), as UTF-8.
struct TTwelveHourClock {
    std::string_view Format;
    std::string_view AM;
    std::string_view PM;
};
// The settings that a locale's strftime formats give (D_FMT, T_FMT and
// RADIXCHAR, as UTF-8): a date of day, month and four-digit year between one
// separator, a time of hours, minutes and optional seconds (12-hour forms are
// written as 24-hour). Whatever cannot be written and read back that way falls
// back to the home formats, the date and the time each on its own. The marks
// are kept where the time format, or else the clock's, is a 12-hour form of
// the same fields and separator as the time in force.
TFormatSettings FormatSettingsFromStrftime(std::string_view ADateFormat, std::string_view ATimeFormat,
                                           std::string_view ARadix, const TTwelveHourClock& AClock = {});

void PinFormatSettings(const TFormatSettings& ASettings);
void UnpinFormatSettings();

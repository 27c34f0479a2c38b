/*
 * Checks how strftime-style locale formats become a TFormatSettings record, and how the record in
 * force is read, pinned and unpinned. The table tests pass format strings straight to
 * FormatSettingsFromStrftime and compare whole records, so one wrong field fails the row. The
 * later tests read named locales through ReadLocaleFormatSettings and then the settings in force
 * through FormatSettings. Pins are shared by the whole process, so the test that sets them also
 * takes them off before it ends.
 */
#include "platform/RegionalSettings.h"

#include "TestLocales.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale.h>

namespace {

// Builds an expected record; without the last two arguments the half-day marks are expected empty.
// The date pattern also tells where it came from: a translated date is written with '/' and its
// real separator stands in DateSeparator, while the home date is the literal dd.mm.yyyy.
TFormatSettings Settings(std::u16string ADate, char16_t ADateSeparator, std::u16string ATime,
                         char16_t ATimeSeparator, char16_t ADecimal, std::u16string AAM = {},
                         std::u16string APM = {})
{
    TFormatSettings settings;
    settings.ShortDateFormat = ADate;
    settings.DateSeparator = ADateSeparator;
    settings.LongTimeFormat = ATime;
    settings.TimeSeparator = ATimeSeparator;
    settings.DecimalSeparator = ADecimal;
    settings.TimeAMString = AAM;
    settings.TimePMString = APM;
    return settings;
}

// The home date and time with the marks AM and PM; only the radix varies.
TFormatSettings HomeWithMarks(char16_t ADecimal)
{
    return Settings(u"dd.mm.yyyy", u'.', u"hh:nn:ss", u':', ADecimal, u"AM", u"PM");
}

} // namespace

TEST(RegionalSettings, StrftimeFormatsTranslate)
{
    struct TCase {
        const char* Meaning;
        const char *Date, *Time, *Radix;
        TFormatSettings Expected;
    };
    // Date and time fall back to the home formats separately: "minutes before hours" keeps its
    // translated dd/mm/yyyy while %M:%H becomes hh:nn:ss. Flags that drop the padding shorten the
    // field, so %-d.%-m.%Y gives d/m/yyyy with the separator '.'. A date needs day, month and
    // four-digit year, once each, with one separator between them.
    const TCase cases[] = {
        {"Russian", "%d.%m.%Y", "%H:%M:%S", ",", Settings(u"dd/mm/yyyy", u'.', u"hh:nn:ss", u':', u',')},
        {"US, 12-hour time written as 24-hour", "%m/%d/%Y", "%r", ".",
         Settings(u"mm/dd/yyyy", u'/', u"hh:nn:ss", u':', u'.')},
        {"ISO date", "%F", "%T", ".", Settings(u"yyyy/mm/dd", u'-', u"hh:nn:ss", u':', u'.')},
        {"unpadded day and hour", "%e.%m.%Y", "%k:%M", ",", Settings(u"d/mm/yyyy", u'.', u"h:nn", u':', u',')},
        {"glibc flags", "%-d.%-m.%Y", "%-H.%M.%S", ",", Settings(u"d/m/yyyy", u'.', u"h:nn:ss", u'.', u',')},
        {"half-day mark first", "%Y-%m-%d", "%p %I:%M:%S", ".",
         Settings(u"yyyy/mm/dd", u'-', u"hh:nn:ss", u':', u'.')},
        {"C locale: two-digit year", "%m/%d/%y", "%H:%M:%S", ".",
         Settings(u"dd.mm.yyyy", u'.', u"hh:nn:ss", u':', u'.')},
        {"%D is a two-digit year", "%D", "%T", ".", Settings(u"dd.mm.yyyy", u'.', u"hh:nn:ss", u':', u'.')},
        {"month names", "%a %d %b %Y", "%H:%M:%S", ",", Settings(u"dd.mm.yyyy", u'.', u"hh:nn:ss", u':', u',')},
        {"separators differ", "%Y年%m月%d日", "%H時%M分%S秒", ".",
         Settings(u"dd.mm.yyyy", u'.', u"hh:nn:ss", u':', u'.')},
        {"a field twice", "%d.%m.%d", "%H:%H", ",", Settings(u"dd.mm.yyyy", u'.', u"hh:nn:ss", u':', u',')},
        {"minutes before hours", "%d.%m.%Y", "%M:%H", ",", Settings(u"dd/mm/yyyy", u'.', u"hh:nn:ss", u':', u',')},
        {"empty formats and radix", "", "", "", TFormatSettings{}},
        {"cut-off conversion", "%d.%m.%", "%H:%", "..", TFormatSettings{}},
    };
    for (const TCase& c : cases) EXPECT_EQ(FormatSettingsFromStrftime(c.Date, c.Time, c.Radix), c.Expected) << c.Meaning;
}

// The half-day marks come along where the locale's 12-hour form is the time
// in force with a mark: its own time format, or else its 12-hour clock.
TEST(RegionalSettings, HalfDayMarksOfTheTwelveHourClock)
{
    const TTwelveHourClock posix{"%I:%M:%S %p", "AM", "PM"};
    struct TCase {
        const char* Meaning;
        const char* Time;
        TTwelveHourClock Clock;
        TFormatSettings Expected;
    };
    // Marks are expected where both are non-empty and differ, the clock's format has a place for
    // them and no zone, and its separator is that of the time in force. "%H.%M" beside "%I:%M %p"
    // fails the last condition, '.' against ':', so its marks stay empty.
    const TCase cases[] = {
        {"own time 12-hour", "%r", posix, HomeWithMarks(u'.')},
        {"24-hour beside a 12-hour clock", "%H:%M:%S", posix, HomeWithMarks(u'.')},
        {"mark first, unpadded hour", "%T", {"%p %l:%M", "vorm.", "nachm."},
         Settings(u"dd.mm.yyyy", u'.', u"hh:nn:ss", u':', u'.', u"vorm.", u"nachm.")},
        {"marks outside ASCII", "%T", {"%I:%M:%S %p", "ДП", "ПП"},
         Settings(u"dd.mm.yyyy", u'.', u"hh:nn:ss", u':', u'.', u"ДП", u"ПП")},
        {"no 12-hour clock", "%T", {"", "", ""}, Settings(u"dd.mm.yyyy", u'.', u"hh:nn:ss", u':', u'.')},
        {"clock with a zone", "%T", {"%l:%M:%S %P %Z", "am", "pm"},
         Settings(u"dd.mm.yyyy", u'.', u"hh:nn:ss", u':', u'.')},
        {"clock without a mark", "%T", {"%I:%M:%S", "AM", "PM"},
         Settings(u"dd.mm.yyyy", u'.', u"hh:nn:ss", u':', u'.')},
        {"clock with another separator", "%H.%M", {"%I:%M %p", "AM", "PM"},
         Settings(u"dd.mm.yyyy", u'.', u"hh:nn", u'.', u'.')},
        {"one mark empty", "%r", {"%I:%M:%S %p", "AM", ""}, Settings(u"dd.mm.yyyy", u'.', u"hh:nn:ss", u':', u'.')},
        {"marks alike", "%r", {"%I:%M:%S %p", "AM", "AM"}, Settings(u"dd.mm.yyyy", u'.', u"hh:nn:ss", u':', u'.')},
    };
    // The date "%y" cannot be translated, so each row expects the home date and the rows differ in
    // time and marks alone.
    for (const TCase& c : cases)
        EXPECT_EQ(FormatSettingsFromStrftime("%y", c.Time, ".", c.Clock), c.Expected) << c.Meaning;
}

TEST(RegionalSettings, CAndPosixLocalesUseTheHomeFormats)
{
    // The locale's own radix and 12-hour clock stay.
    for (const char* name : {"C", "POSIX"}) EXPECT_EQ(ReadLocaleFormatSettings(name), HomeWithMarks(u'.')) << name;
    // A locale that cannot be loaded gives the home settings whole, not a mixture.
    EXPECT_EQ(ReadLocaleFormatSettings("xx_NOWHERE.UTF-8"), HomeFormatSettings());
    EXPECT_EQ(HomeFormatSettings().ShortDateFormat, u"dd.mm.yyyy");
    EXPECT_EQ(HomeFormatSettings().LongTimeFormat, u"hh:nn:ss");
}

TEST(RegionalSettings, TestLocalesReadAsTheyWrite)
{
    struct TCase {
        const char* Name;
        TFormatSettings Expected;
    };
    const TCase cases[] = {
        {kRussianLocale, Settings(u"dd/mm/yyyy", u'.', u"hh:nn:ss", u':', u',')},
        {kUsLocale, Settings(u"mm/dd/yyyy", u'/', u"hh:nn:ss", u':', u'.', u"AM", u"PM")},
    };
    for (const TCase& c : cases) {
        // Stops here when the locale is not installed; otherwise the comparison below would fail
        // as if the translation were wrong.
        ASSERT_TRUE(LocaleInstalled(c.Name));
        EXPECT_EQ(ReadLocaleFormatSettings(c.Name), c.Expected) << c.Name;
    }
}

TEST(RegionalSettings, ReadingALocaleLeavesTheProcessLocaleAlone)
{
    // A null locale name only asks. The answer is copied into a string because a later setlocale
    // call may overwrite the buffer it points to.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    ReadLocaleFormatSettings("C.UTF-8");
    FormatSettings();
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

TEST(RegionalSettings, PinnedSettingsWinUntilUnpinned)
{
    // Kept as a reference, since the last check compares addresses.
    const TFormatSettings& fromLocale = FormatSettings();
    EXPECT_EQ(fromLocale, ReadLocaleFormatSettings(""));

    const TFormatSettings us = Settings(u"mm/dd/yyyy", u'/', u"hh:nn:ss", u':', u'.');
    PinFormatSettings(us);
    const TFormatSettings& pinned = FormatSettings();
    EXPECT_EQ(pinned, us);
    PinFormatSettings(HomeFormatSettings());
    EXPECT_EQ(FormatSettings(), HomeFormatSettings());
    EXPECT_EQ(pinned, us); // an earlier reference does not dangle

    // Without this the home settings would stay pinned for the tests that follow in the same
    // process.
    UnpinFormatSettings();
    // The same object comes back, not an equal copy, so a reference taken before the pin names the
    // settings in force again.
    EXPECT_EQ(&FormatSettings(), &fromLocale);
}

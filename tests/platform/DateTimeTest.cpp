#include "platform/DateTime.h"

#include "platform/AnsiText.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TDateTime At(int AYear, int AMonth, int ADay, int AHour = 0, int AMinute = 0, int ASecond = 0, int AMs = 0)
{
    return EncodeDateTime({AYear, AMonth, ADay, AHour, AMinute, ASecond, AMs});
}

TFormatSettings UsSettings()
{
    TFormatSettings settings;
    settings.ShortDateFormat = u"mm/dd/yyyy";
    settings.DateSeparator = u'/';
    settings.LongTimeFormat = u"hh:nn:ss";
    return settings;
}

TFormatSettings IsoSettings()
{
    TFormatSettings settings;
    settings.ShortDateFormat = u"yyyy-mm-dd";
    settings.DateSeparator = u'.';
    settings.LongTimeFormat = u"hh.nn.ss";
    return settings;
}

// The home formats pinned, so the machine's locale does not matter; the
// system clock again afterwards.
class DateTimeTest : public ::testing::Test {
protected:
    void SetUp() override { PinFormatSettings(HomeFormatSettings()); }
    void TearDown() override
    {
        UnpinFormatSettings();
        SetClock({});
    }
};

} // namespace

TEST(DateTimeEncode, SerialDaysCountFrom30December1899)
{
    struct TCase {
        int Year, Month, Day;
        double Serial;
    };
    const TCase cases[] = {
        {1899, 12, 30, 0},     {1899, 12, 31, 1},      {1899, 12, 29, -1},   {1900, 1, 1, 2},
        {1900, 3, 1, 61},      {2000, 2, 29, 36585},   {2026, 12, 14, 46370}, {1970, 1, 1, 25569},
        {1, 1, 1, -693593},    {9999, 12, 31, 2958465},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(EncodeDate(c.Year, c.Month, c.Day), c.Serial) << c.Year << "-" << c.Month << "-" << c.Day;
        const TDateTimeParts parts = DecodeDateTime(c.Serial);
        EXPECT_EQ(parts, (TDateTimeParts{c.Year, c.Month, c.Day, 0, 0, 0, 0})) << c.Serial;
    }
    EXPECT_DOUBLE_EQ(EncodeTime(7, 21, 11, 0), (7 * 3600 + 21 * 60 + 11) / 86400.0);
    EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0), 0.5);
}

TEST(DateTimeEncode, InvalidPartsAreRefused)
{
    struct TCase {
        const char* Meaning;
        TDateTimeParts Parts;
    };
    const TCase cases[] = {
        {"29 Feb of a common year", {2023, 2, 29}},
        {"29 Feb 1900 (century)", {1900, 2, 29}},
        {"31 April", {2026, 4, 31}},
        {"day 0", {2026, 1, 0}},
        {"month 13", {2026, 13, 1}},
        {"month 0", {2026, 0, 1}},
        {"year 0", {0, 1, 1}},
        {"year 10000", {10000, 1, 1}},
        {"hour 24", {2026, 1, 1, 24}},
        {"minute 60", {2026, 1, 1, 0, 60}},
        {"second 60", {2026, 1, 1, 0, 0, 60}},
        {"millisecond 1000", {2026, 1, 1, 0, 0, 0, 1000}},
        {"negative hour", {2026, 1, 1, -1}},
    };
    for (const TCase& c : cases) EXPECT_THROW(EncodeDateTime(c.Parts), EConvertError) << c.Meaning;
    TDateTime untouched = 5;
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, untouched));
    EXPECT_FALSE(TryEncodeTime(0, 0, 0, -1, untouched));
    EXPECT_EQ(untouched, 5);
    EXPECT_TRUE(TryEncodeDate(2400, 2, 29, untouched));
}

TEST(DateTimeDecode, NegativeValuesKeepTheAbsoluteFractionAsTime)
{
    EXPECT_EQ(DecodeDateTime(-0.25), (TDateTimeParts{1899, 12, 30, 6, 0, 0, 0}));
    EXPECT_EQ(DecodeDateTime(-1.25), (TDateTimeParts{1899, 12, 29, 6, 0, 0, 0}));
    EXPECT_EQ(DecodeDateTime(-1.75), (TDateTimeParts{1899, 12, 29, 18, 0, 0, 0}));
    EXPECT_EQ(At(1899, 12, 29, 6), -1.25);
    EXPECT_EQ(At(1800, 5, 6, 7, 8, 9, 10), At(1800, 5, 6) - EncodeTime(7, 8, 9, 10));
    EXPECT_EQ(DecodeDateTime(At(1800, 5, 6, 7, 8, 9, 10)), (TDateTimeParts{1800, 5, 6, 7, 8, 9, 10}));
}

TEST(DateTimeDecode, RoundsToTheNearestMillisecond)
{
    // 1/24 added again and again drifts off whole hours (by about a fifth of a
    // millisecond after two months of hourly steps); decoding hides it.
    TDateTime value = At(2026, 12, 14);
    for (int hour = 1; hour <= 24 * 60; ++hour) {
        value += OneHour;
        const TDateTimeParts parts = DecodeDateTime(value);
        ASSERT_EQ(parts.Hour, hour % 24) << hour;
        ASSERT_EQ(parts.Minute, 0) << hour;
        ASSERT_EQ(parts.Second, 0) << hour;
        ASSERT_EQ(parts.MilliSecond, 0) << hour;
    }
    EXPECT_EQ(DecodeDateTime(value), (TDateTimeParts{2027, 2, 12, 0, 0, 0, 0}));
    // Rounding up across midnight moves the date, in both directions from day 0.
    EXPECT_EQ(DecodeDateTime(1 - 1e-10), (TDateTimeParts{1899, 12, 31, 0, 0, 0, 0}));
    EXPECT_EQ(DecodeDateTime(-1 + 1e-10), (TDateTimeParts{1899, 12, 29, 0, 0, 0, 0}));
    EXPECT_EQ(DecodeDateTime(0.5 + 0.4 / 86400000), (TDateTimeParts{1899, 12, 30, 12, 0, 0, 0}));
    EXPECT_EQ(DecodeDateTime(0.5 + 0.6 / 86400000), (TDateTimeParts{1899, 12, 30, 12, 0, 0, 1}));
}

TEST(DateTimeDecode, ValuesOutsideTheCalendarAreClamped)
{
    const TDateTimeParts last{9999, 12, 31, 23, 59, 59, 999};
    const TDateTimeParts first{1, 1, 1, 23, 59, 59, 999};
    EXPECT_EQ(DecodeDateTime(2958465.9999999999), last);
    EXPECT_EQ(DecodeDateTime(1e300), last);
    EXPECT_EQ(DecodeDateTime(std::numeric_limits<double>::infinity()), last);
    EXPECT_EQ(DecodeDateTime(-1e300), first);
    EXPECT_EQ(DecodeDateTime(std::nan("")), DecodeDateTime(0));
    EXPECT_EQ(DateTimeToStr(1e300, HomeFormatSettings()), u"31.12.9999 23:59:59");
}

TEST_F(DateTimeTest, NowComesFromTheClockInForce)
{
    SetClock([] { return At(2026, 12, 14, 7, 21, 11); });
    EXPECT_EQ(Now(), At(2026, 12, 14, 7, 21, 11));
    SetClock({});
    const TDateTimeParts now = DecodeDateTime(Now());
    EXPECT_GE(now.Year, 2024); // the system's local time
    EXPECT_LE(now.Year, 9999);
}

TEST_F(DateTimeTest, FormatDateTimePatterns)
{
    const TDateTime value = At(2026, 3, 4, 7, 8, 9, 45);
    struct TCase {
        const char16_t* Pattern;
        const char16_t* Expected;
    };
    const TCase cases[] = {
        {u"dd.mm.yyyy hh.nn.ss", u"04.03.2026 07.08.09"},
        {u"d.m.yy h:n:s", u"4.3.26 7:8:9"},
        {u"DD.MM.YYYY HH:NN:SS", u"04.03.2026 07:08:09"},
        {u"hh:mm", u"07:08"},             // mm after an hour is minutes
        {u"h 'at' mm", u"7 at 08"},       // literals in between do not change that
        {u"hh dd mm", u"07 04 03"},       // a day in between does
        {u"mm/dd/yyyy", u"03.04.2026"},   // '/' is the date separator
        {u"ss.z ss.zzz", u"09.45 09.045"},
        {u"\"dd\" 'mm' yyyy", u"dd mm 2026"},
        {u"'unclosed dd", u"unclosed dd"},
        {u"yyyyy", u"2026"},
        {u"ddd mmm", u"04 03"},
        {u"[x] q-b", u"[x] q-b"},
        {u"", u""},
    };
    for (const TCase& c : cases) {
        const std::u16string pattern = c.Pattern;
        EXPECT_EQ(FormatDateTime(pattern, value), c.Expected) << WideToUtf8(pattern);
    }
    EXPECT_EQ(FormatDateTime(u"dd.mm.yyyy hh.nn.ss", At(2026, 12, 14, 7, 21, 11)), u"14.12.2026 07.21.11");
    EXPECT_EQ(FormatDateTime(u"dd.mm.yyyy hh.nn.ss", 0), u"30.12.1899 00.00.00");
    EXPECT_EQ(FormatDateTime(u"hh:nn", value, UsSettings()), u"07:08");
    EXPECT_EQ(FormatDateTime(u"yyyy/mm/dd hh:nn", value, IsoSettings()), u"2026.03.04 07:08");
    EXPECT_EQ(FormatDateTime(u"dd.mm.yyyy", At(1, 1, 1)), u"01.01.0001");
}

TEST_F(DateTimeTest, DateTimeToStrWritesTheTimeOnlyWhenThereIsOne)
{
    EXPECT_EQ(DateTimeToStr(At(2026, 12, 14, 7, 21, 11)), u"14.12.2026 07:21:11");
    EXPECT_EQ(DateTimeToStr(At(2026, 12, 14)), u"14.12.2026");
    EXPECT_EQ(DateTimeToStr(At(2026, 12, 14, 0, 0, 0, 400)), u"14.12.2026"); // milliseconds never show
    EXPECT_EQ(DateTimeToStr(At(2026, 12, 14, 0, 0, 1)), u"14.12.2026 00:00:01");
    EXPECT_EQ(DateTimeToStr(At(2026, 12, 14, 7, 21, 11), UsSettings()), u"12/14/2026 07:21:11");
    EXPECT_EQ(DateTimeToStr(At(2026, 12, 14, 7, 21, 11), IsoSettings()), u"2026-12-14 07.21.11");
    EXPECT_EQ(DateTimeToStr(-1.25), u"29.12.1899 06:00:00");
}

TEST_F(DateTimeTest, TryStrToDateTimeReadsWhatTheSettingsWrite)
{
    struct TCase {
        const char16_t* Text;
        TDateTime Expected;
    };
    const TCase cases[] = {
        {u"14.12.2026 07:21:11", At(2026, 12, 14, 7, 21, 11)},
        {u"14.12.2026", At(2026, 12, 14)},
        {u"  14.12.2026\t", At(2026, 12, 14)},
        {u"14.12.2026   07:21", At(2026, 12, 14, 7, 21)},
        {u"4.3.2026 7:08:09", At(2026, 3, 4, 7, 8, 9)},
        {u"29.02.2000", At(2000, 2, 29)},
        {u"01.01.0001", At(1, 1, 1)},
        {u"31.12.9999 23:59:59", At(9999, 12, 31, 23, 59, 59)},
        {u"29.12.1899 06:00:00", -1.25},
        {u"30.12.1899", 0},
    };
    for (const TCase& c : cases) {
        TDateTime value = -12345;
        EXPECT_TRUE(TryStrToDateTime(c.Text, value)) << WideToUtf8(c.Text);
        EXPECT_EQ(value, c.Expected) << WideToUtf8(c.Text);
    }
}

TEST_F(DateTimeTest, TryStrToDateTimeRefusesWhatIsNotADateTime)
{
    const char16_t* bad[] = {
        u"",                     u"   ",
        u"abc",                  u"31.02.2026",
        u"31.02.",               u"14.13.2026",
        u"00.12.2026",           u"14.12.0000",
        u"14.12.10000",          u"14.12.2026x",
        u"14.12.2026 07:21:11 x", u"14.12.2026 07",
        u"14.12.2026 07:",       u"14.12.2026 24:00:00",
        u"14.12.2026 07:60",     u"14.12.2026 07:21:60",
        u"14.12.2026 07:21:11:00", u"14.12.2026 07:21:11.500",
        u"14.12.2026T07:21:11",  u"14/12/2026",
        u"14.12",                u"-14.12.2026",
        u"+14.12.2026",          u"014.12.2026",
        u"14..12.2026",          u"14.12.2026 07.21.11",
        u"１４.12.2026",         u"14.12.2026 007:21:11",
    };
    for (const char16_t* text : bad) {
        TDateTime value = 42;
        EXPECT_FALSE(TryStrToDateTime(text, value)) << WideToUtf8(text);
        EXPECT_EQ(value, 42) << WideToUtf8(text);
    }
    EXPECT_THROW(StrToDateTime(u"31.02.2026"), EConvertError);
    EXPECT_EQ(StrToDateTime(u"14.12.2026"), At(2026, 12, 14));
}

TEST_F(DateTimeTest, TwoDigitYearsLieWithinFiftyYearsOfToday)
{
    SetClock([] { return At(2026, 6, 1); });
    TDateTime value = 0;
    ASSERT_TRUE(TryStrToDateTime(u"14.12.26", value));
    EXPECT_EQ(value, At(2026, 12, 14));
    ASSERT_TRUE(TryStrToDateTime(u"14.12.75", value));
    EXPECT_EQ(value, At(2075, 12, 14));
    ASSERT_TRUE(TryStrToDateTime(u"14.12.76", value));
    EXPECT_EQ(value, At(1976, 12, 14));
    ASSERT_TRUE(TryStrToDateTime(u"14.12.026", value)); // three digits are the year as written
    EXPECT_EQ(value, At(26, 12, 14));
}

TEST_F(DateTimeTest, OtherOrdersAndSeparatorsReadBack)
{
    TDateTime value = 0;
    ASSERT_TRUE(TryStrToDateTime(u"12/14/2026 07:21:11", value, UsSettings()));
    EXPECT_EQ(value, At(2026, 12, 14, 7, 21, 11));
    EXPECT_FALSE(TryStrToDateTime(u"14/12/2026", value, UsSettings()));
    // The format's own literal and the settings' separator are both taken.
    ASSERT_TRUE(TryStrToDateTime(u"2026-12-14 07.21.11", value, IsoSettings()));
    EXPECT_EQ(value, At(2026, 12, 14, 7, 21, 11));
    ASSERT_TRUE(TryStrToDateTime(u"2026.12.14 07:21:11", value, IsoSettings()));
    EXPECT_EQ(value, At(2026, 12, 14, 7, 21, 11));
}

TEST_F(DateTimeTest, EveryWrittenValueReadsBackEqual)
{
    const TFormatSettings settings[] = {HomeFormatSettings(), UsSettings(), IsoSettings()};
    for (const TFormatSettings& s : settings) {
        int checked = 0;
        // Every 13th day over the whole calendar, each at another whole second.
        for (std::int64_t day = -693593, k = 0; day <= 2958465; day += 13, ++k) {
            const TDateTime value = day < 0 ? day - (k * 7919 % 86400) / 86400.0 : day + (k * 7919 % 86400) / 86400.0;
            const std::u16string text = DateTimeToStr(value, s);
            TDateTime back = 0;
            ASSERT_TRUE(TryStrToDateTime(text, back, s)) << WideToUtf8(text);
            ASSERT_EQ(DateTimeToStr(back, s), text);
            ASSERT_NEAR(back, value, 1e-9) << WideToUtf8(text);
            ++checked;
        }
        EXPECT_GT(checked, 280000);
    }
    // Leap days, the calendar's ends and midnight written without a time.
    for (const TDateTime value : {At(2000, 2, 29), At(2024, 2, 29, 23, 59, 59), At(1600, 2, 29, 12), At(1, 1, 1),
                                  At(9999, 12, 31, 23, 59, 59), At(2026, 12, 14)}) {
        const std::u16string text = DateTimeToStr(value);
        TDateTime back = 0;
        ASSERT_TRUE(TryStrToDateTime(text, back)) << WideToUtf8(text);
        EXPECT_EQ(back, value) << WideToUtf8(text);
    }
}

TEST_F(DateTimeTest, AnsiTextParsesLikeWideText)
{
    const char* texts[] = {"14.12.2026 07:21:11", "14.12.2026", " 1.2.2026 3:04 ", "31.02.2026", "14.12.2026 x",
                           "\xCF\xF0\xE8", ""};
    for (const char* text : texts) {
        TDateTime narrow = 7, wide = 7;
        EXPECT_EQ(TryStrToDateTime(std::string_view(text), narrow), TryStrToDateTime(AnsiToWide(text), wide)) << text;
        EXPECT_EQ(narrow, wide) << text;
    }
    // A separator outside ASCII takes the widening path.
    TFormatSettings settings = HomeFormatSettings();
    settings.ShortDateFormat = u"dd/mm/yyyy";
    settings.DateSeparator = u'г';
    TDateTime value = 0;
    ASSERT_TRUE(TryStrToDateTime(std::string_view("14\xE3" "12\xE3" "2026"), value, settings));
    EXPECT_EQ(value, At(2026, 12, 14));
}

/*
 * Checks dates held as a count of days in a double: encoding to and from calendar parts, the
 * clock, formatting, and reading text back. Most tests compare two routes to one answer, such as a
 * hand-run calendar against the decoder, localtime_r against the local clock reading, or narrow
 * text against wide. Helpers build values and settings records, and loops run tables or generated
 * values through the calls. Pinned settings, clock, ANSI code page and TZ outlive a single call,
 * so a test that changes one has to put it back: the fixture resets settings and clock, a scope
 * object resets TZ, and the code page is reset by hand.
 */
#include "platform/DateTime.h"

#include "platform/AnsiText.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <vector>
#include <string>
#include <thread>

namespace {

// Builds expected values through the encoder under test, so a mistake there would shift both sides
// of a comparison. The encoding tests therefore check against literal serials as well. Impossible
// parts throw EConvertError instead of giving a value.
TDateTime At(int AYear, int AMonth, int ADay, int AHour = 0, int AMinute = 0, int ASecond = 0, int AMs = 0)
{
    return EncodeDateTime({AYear, AMonth, ADay, AHour, AMinute, ASecond, AMs});
}

// Members not assigned here keep the defaults of TFormatSettings. The half-day marks are among
// them, and tests that need marks add them through WithMarks.
TFormatSettings UsSettings()
{
    TFormatSettings settings;
    settings.ShortDateFormat = u"mm/dd/yyyy";
    settings.DateSeparator = u'/';
    settings.LongTimeFormat = u"hh:nn:ss";
    return settings;
}

// The dashes and dots in these patterns are literals, while DateSeparator stands in for '/' alone.
// With the separator set to '.', this pattern writes 2026-12-14, yet u"yyyy/mm/dd" under the same
// settings writes 2026.03.04 for 4 March. That difference lets tests tell a literal from a
// separator.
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
    // Runs after a failed ASSERT too, so a test may leave its own pin or clock in force when it
    // ends. An empty function given to SetClock brings the system clock back.
    void TearDown() override
    {
        UnpinFormatSettings();
        SetClock({});
    }
};

} // namespace

// Fixes the scale with literal numbers. 1 January 1900 is 2, January adds 31 and February 28,
// since 1900 is no leap year, so 1 March is 61.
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
    // Each row is checked in both directions, so encoder and decoder cannot share an offset
    // unnoticed: the literal serial stands between them.
    for (const TCase& c : cases) {
        EXPECT_EQ(EncodeDate(c.Year, c.Month, c.Day), c.Serial) << c.Year << "-" << c.Month << "-" << c.Day;
        const TDateTimeParts parts = DecodeDateTime(c.Serial);
        EXPECT_EQ(parts, (TDateTimeParts{c.Year, c.Month, c.Day, 0, 0, 0, 0})) << c.Serial;
    }
    // 07:21:11 is 26471 seconds, and a time is that share of 86400. The quotient is not exact in
    // binary, so this comparison allows a few units in the last place.
    EXPECT_DOUBLE_EQ(EncodeTime(7, 21, 11, 0), (7 * 3600 + 21 * 60 + 11) / 86400.0);
    EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0), 0.5);
}

// Every day of the calendar, counted through by hand, decodes to its date
// and encodes back to its serial.
TEST(DateTimeDecode, EveryDayOfTheCalendarDecodesToItsDate)
{
    // A separate leap rule, kept apart from the code under test: 1900 divides by 100 but not by
    // 400 and has 28 days in February, while 2000 divides by 400 and has 29.
    const auto daysIn = [](int AYear, int AMonth) {
        static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool leap = AYear % 4 == 0 && (AYear % 100 != 0 || AYear % 400 == 0);
        return AMonth == 2 && leap ? 29 : kDays[AMonth - 1];
    };
    // The time members stay zero throughout, so each comparison also shows that a whole serial
    // decodes to exact midnight.
    TDateTimeParts date{1, 1, 1};
    // The range holds 3652059 days. ASSERT stops at the first mismatch, since one slip would
    // otherwise be reported again for each later day.
    for (int serial = -693593; serial <= 2958465; ++serial) {
        ASSERT_EQ(DecodeDateTime(serial), date) << serial;
        ASSERT_EQ(EncodeDate(date.Year, date.Month, date.Day), serial);
        // Carries like an odometer: past the last day of the month the day returns to 1 and the
        // month moves on, and past December the year does.
        if (++date.Day > daysIn(date.Year, date.Month)) {
            date.Day = 1;
            if (++date.Month > 12) {
                date.Month = 1;
                ++date.Year;
            }
        }
    }
    // The counter has taken one step beyond the last serial. Landing on 1 January 10000 shows that
    // 2958465 was 31 December 9999 and that no day was skipped or counted twice.
    EXPECT_EQ(date, (TDateTimeParts{10000, 1, 1}));
}

// Covers both ways of refusing: EncodeDateTime throws, while the Try forms return false and leave
// the output argument as it was.
TEST(DateTimeEncode, InvalidPartsAreRefused)
{
    struct TCase {
        const char* Meaning;
        TDateTimeParts Parts;
    };
    // Each row has a single impossible part and leaves the rest valid, so a missing range check
    // shows up under its own name.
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
    // The 5 is a marker. It has to survive both refused calls, which shows that the result is
    // written only once the parts are accepted. The last call may overwrite it, because 2400 is a
    // leap year.
    TDateTime untouched = 5;
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, untouched));
    EXPECT_FALSE(TryEncodeTime(0, 0, 0, -1, untouched));
    EXPECT_EQ(untouched, 5);
    EXPECT_TRUE(TryEncodeDate(2400, 2, 29, untouched));
}

// Below zero the whole part picks the day and the fraction, without its sign, gives the time. For
// -1.25 the day is -1, 29 December, and 0.25 of a day is 06:00. As a result -0.25 and 0.25 both
// mean 30 December 06:00.
TEST(DateTimeDecode, NegativeValuesKeepTheAbsoluteFractionAsTime)
{
    EXPECT_EQ(DecodeDateTime(-0.25), (TDateTimeParts{1899, 12, 30, 6, 0, 0, 0}));
    EXPECT_EQ(DecodeDateTime(-1.25), (TDateTimeParts{1899, 12, 29, 6, 0, 0, 0}));
    EXPECT_EQ(DecodeDateTime(-1.75), (TDateTimeParts{1899, 12, 29, 18, 0, 0, 0}));
    EXPECT_EQ(At(1899, 12, 29, 6), -1.25);
    // Encoding before day zero subtracts the time from the day's serial. Adding it would give a
    // value that decodes to a different day.
    EXPECT_EQ(At(1800, 5, 6, 7, 8, 9, 10), At(1800, 5, 6) - EncodeTime(7, 8, 9, 10));
    EXPECT_EQ(DecodeDateTime(At(1800, 5, 6, 7, 8, 9, 10)), (TDateTimeParts{1800, 5, 6, 7, 8, 9, 10}));
}

TEST(DateTimeDecode, RoundsToTheNearestMillisecond)
{
    // 1/24 added again and again drifts off whole hours (by about a fifth of a
    // millisecond after two months of hourly steps); decoding hides it.
    TDateTime value = At(2026, 12, 14);
    // Runs 1440 hourly steps, which is 60 days. The hour is checked modulo 24, and minutes,
    // seconds and milliseconds have to be exactly zero at each step.
    for (int hour = 1; hour <= 24 * 60; ++hour) {
        value += OneHour;
        const TDateTimeParts parts = DecodeDateTime(value);
        ASSERT_EQ(parts.Hour, hour % 24) << hour;
        ASSERT_EQ(parts.Minute, 0) << hour;
        ASSERT_EQ(parts.Second, 0) << hour;
        ASSERT_EQ(parts.MilliSecond, 0) << hour;
    }
    // Sixty days from 14 December: 17 to the end of the month, 31 for January and 12 more reach 12
    // February.
    EXPECT_EQ(DecodeDateTime(value), (TDateTimeParts{2027, 2, 12, 0, 0, 0, 0}));
    // Rounding up across midnight moves the date, in both directions from day 0.
    EXPECT_EQ(DecodeDateTime(1 - 1e-10), (TDateTimeParts{1899, 12, 31, 0, 0, 0, 0}));
    // The fraction here is just under a whole day, within 0.01 ms of it. It rounds to 24 hours and
    // carries away from zero, so the date becomes 29 December instead of 31 December.
    EXPECT_EQ(DecodeDateTime(-1 + 1e-10), (TDateTimeParts{1899, 12, 29, 0, 0, 0, 0}));
    // Offsets of 0.4 and 0.6 ms from noon lie on either side of the half, so the first drops to 0
    // ms and the second rises to 1 ms.
    EXPECT_EQ(DecodeDateTime(0.5 + 0.4 / 86400000), (TDateTimeParts{1899, 12, 30, 12, 0, 0, 0}));
    EXPECT_EQ(DecodeDateTime(0.5 + 0.6 / 86400000), (TDateTimeParts{1899, 12, 30, 12, 0, 0, 1}));
}

// Rounding is llround's: halves away from zero, over the whole calendar.
TEST(DateTimeDecode, MillisecondsRoundAsLlroundDoes)
{
    // A fixed seed makes the 200000 values the same in each run, so a failure can be repeated. The
    // multiplication wraps in unsigned arithmetic, and the shift drops the low 11 bits, leaving
    // 53.
    std::uint64_t state = 12345;
    const auto next = [&] { return (state = state * 6364136223846793005u + 1442695040888963407u) >> 11; };
    for (int k = 0; k < 200000; ++k) {
        // A whole number of milliseconds from day zero up to the start of the last calendar day.
        // Values stay non-negative, which the sum below relies on.
        const std::int64_t whole = static_cast<std::int64_t>(next() % (2958465LL * 86400000));
        // Odd k: a value as close to a half millisecond as a double gets.
        const TDateTime value = (k % 2 ? whole + 0.5 : whole + static_cast<double>(next() % 1000) / 1000) / 86400000;
        const TDateTimeParts parts = DecodeDateTime(value);
        // Turns the parts back into one count of milliseconds. Adding day and time is right for
        // serials from zero up; before day zero the time would have to be subtracted. The day
        // product needs 64 bits, as it reaches about 2.5e14.
        const std::int64_t decoded =
            static_cast<std::int64_t>(EncodeDate(parts.Year, parts.Month, parts.Day)) * 86400000 +
            ((parts.Hour * 60 + parts.Minute) * 60 + parts.Second) * 1000LL + parts.MilliSecond;
        ASSERT_EQ(decoded, std::llround(value * 86400000)) << value;
    }
}

// Decoding does not fail on out-of-range input: too large a value gives the last moment of 9999,
// too small a one the lower end, and NaN reads as day zero.
TEST(DateTimeDecode, ValuesOutsideTheCalendarAreClamped)
{
    const TDateTimeParts last{9999, 12, 31, 23, 59, 59, 999};
    // The lower end is the last millisecond of 1 January 0001, not its midnight. Time counts away
    // from zero, so the most negative value inside the calendar is that day with the largest
    // fraction.
    const TDateTimeParts first{1, 1, 1, 23, 59, 59, 999};
    // This value is close enough to midnight to round up into the year 10000, so the clamp has to
    // hold after rounding as well as before it.
    EXPECT_EQ(DecodeDateTime(2958465.9999999999), last);
    EXPECT_EQ(DecodeDateTime(1e300), last);
    EXPECT_EQ(DecodeDateTime(std::numeric_limits<double>::infinity()), last);
    EXPECT_EQ(DecodeDateTime(-1e300), first);
    EXPECT_EQ(DecodeDateTime(std::nan("")), DecodeDateTime(0));
    // Settings are passed in explicitly because this test does not use the fixture that pins them.
    EXPECT_EQ(DateTimeToStr(1e300, HomeFormatSettings()), u"31.12.9999 23:59:59");
}

// The first half needs an exact match with the installed clock. The second can only check that a
// plausible year comes back once the empty function has restored system time.
TEST_F(DateTimeTest, NowComesFromTheClockInForce)
{
    SetClock([] { return At(2026, 12, 14, 7, 21, 11); });
    EXPECT_EQ(Now(), At(2026, 12, 14, 7, 21, 11));
    SetClock({});
    const TDateTimeParts now = DecodeDateTime(Now());
    EXPECT_GE(now.Year, 2024); // the system's local time
    EXPECT_LE(now.Year, 9999);
}

TEST_F(DateTimeTest, NowPartsAreNowDecoded)
{
    SetClock([] { return At(2026, 12, 14, 7, 21, 11, 45); });
    EXPECT_EQ(NowParts(), (TDateTimeParts{2026, 12, 14, 7, 21, 11, 45}));
    SetClock({});
    // The parts are read before Now(), so the later reading may not be smaller. With the two calls
    // swapped, the first comparison below could fail whenever a millisecond passes between them.
    const TDateTimeParts parts = NowParts();
    const TDateTime now = Now();
    EXPECT_GE(now, EncodeDateTime(parts));
    EXPECT_LT(now - EncodeDateTime(parts), 2.0 / 86400); // a busy machine may take a moment
}

// The process's time zone for one test, and the previous one afterwards.
class TScopedTimeZone {
public:
    // Saves the old zone before setting the new one. The text is copied into a string because the
    // pointer from getenv may stop being valid once setenv changes the variable.
    explicit TScopedTimeZone(const char* AZone)
    {
        if (const char* previous = std::getenv("TZ")) FPrevious = previous;
        Set(AZone);
    }
    // An unset TZ and an empty one are different states, so the optional decides between setting
    // and unsetting. The final tzset() makes the C library take up the restored value. An early
    // return from a failed ASSERT also passes through here.
    ~TScopedTimeZone()
    {
        if (FPrevious)
            Set(FPrevious->c_str());
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // Static, so a test can switch zones many times while a single object keeps the zone to go
    // back to. setenv alone changes only the variable; localtime_r need not look at it again until
    // tzset() has run.
    static void Set(const char* AZone)
    {
        ::setenv("TZ", AZone, 1);
        ::tzset();
    }

private:
    std::optional<std::string> FPrevious;
};

// The reference reading for the clock tests. tm counts years from 1900 and months from 0, hence
// the two additions. A leap second, 60, is held at 59 to stay a valid part. Nanoseconds are cut,
// not rounded: 999999999 gives 999 ms and never carries into the next second.
TDateTimeParts LocaltimeParts(std::time_t ASeconds, long ANanoSeconds)
{
    tm local{};
    localtime_r(&ASeconds, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
            std::min(local.tm_sec, 59), static_cast<int>(ANanoSeconds / 1000000)};
}

// Seconds are kept once read; every moment must still read as localtime_r
// reads it, across daylight saving and zone changes, and a change of zone
// shows at once.
TEST(DateTimeClock, LocalTimeIsWhatLocaltimeReads)
{
    // Saves the process's zone for the whole test; the zones set in the loops are temporary, and
    // the destructor undoes the last of them.
    TScopedTimeZone scoped("UTC");
    struct TZone {
        const char* Name;
        std::time_t Transitions[2];
    };
    const TZone zones[] = {
        {"Europe/Moscow", {1301180400, 1414274400}},    // 2011 to +4 for good, 2014 back to +3
        {"America/New_York", {1710054000, 1730613600}}, // 2024 into and out of daylight saving
    };
    for (const TZone& zone : zones) {
        TScopedTimeZone::Set(zone.Name);
        for (const std::time_t transition : zone.Transitions) {
            // Walks the seven seconds around each change, where a kept offset would go wrong
            // first.
            for (std::time_t second = transition - 3; second <= transition + 3; ++second) {
                // Repeats each second with three fractions, giving 0, 5 and 999 ms. The second and
                // third calls fall in a second that has just been read, so the milliseconds must
                // be fresh even when the rest is kept.
                for (const long nanos : {0L, 5000000L, 999999999L}) {
                    ASSERT_EQ(LocalDateTimeParts(second, nanos), LocaltimeParts(second, nanos))
                        << zone.Name << " " << second << " " << nanos;
                }
            }
        }
        // 2010 to 2025 at uneven steps of about a day.
        for (std::time_t second = 1262304000; second < 1735689600; second += 86400 + 7919) {
            // The step is a day plus 7919 seconds, so the time of day moves by nearly 2 h 12 min
            // each round. About 5000 moments per zone reach many hours in both summer and winter.
            ASSERT_EQ(LocalDateTimeParts(second, 123456789), LocaltimeParts(second, 123456789))
                << zone.Name << " " << second;
        }
    }
    // 06:00 UTC on 3 November 2024: 09:00 in Moscow and 01:00 in New York. One moment is read
    // under both zones, so a kept reading has the same second to match and only the zone differs.
    const std::time_t moment = 1730613600;
    TScopedTimeZone::Set("Europe/Moscow");
    const TDateTimeParts moscow = LocalDateTimeParts(moment, 0);
    EXPECT_EQ(moscow, LocaltimeParts(moment, 0));
    TScopedTimeZone::Set("America/New_York");
    EXPECT_EQ(LocalDateTimeParts(moment, 0), LocaltimeParts(moment, 0));
    // Guards the comparison above it: if the switch of zone had no effect at all, both readings
    // would agree with localtime_r and the test would prove nothing.
    EXPECT_NE(LocalDateTimeParts(moment, 0), moscow);
}

// A change of zone through tzset() shows at once, within the same second too,
// where the zone keeps its name and changes its offset or its daylight saving.
TEST(DateTimeClock, ZoneChangesShowAtOnce)
{
    TScopedTimeZone scoped("UTC");
    // The moment never changes in this test, so a reading kept for that second would be reused
    // unless the zone is checked too.
    const std::time_t moment = 1720000000; // July 2024
    // In a POSIX zone string the sign is reversed: ZMT-3 is three hours ahead of UTC. The second
    // pair keeps the name and moves the offset. The third keeps name and standard offset and adds
    // summer time from March to October, so 09:46:40 UTC reads 12:46:40, then 13:46:40.
    const char* const changes[][2] = {
        {"UTC", "Europe/Moscow"},
        {"ZMT-3", "ZMT-4"},
        {"ZMT-3", "ZMT-3ZMS,M3.5.0,M10.5.0/3"},
    };
    for (const auto& change : changes) {
        for (const char* zone : change) {
            TScopedTimeZone::Set(zone);
            EXPECT_EQ(LocalDateTimeParts(moment, 0), LocaltimeParts(moment, 0)) << zone;
        }
    }
}

// Only the date falls back to day zero; the time of day and the milliseconds are kept from the
// moment itself.
TEST(DateTimeClock, MomentsOutsideTheCalendarReadAsDayZero)
{
    TScopedTimeZone scoped("UTC");
    // 10000-01-01 00:00:01 UTC.
    EXPECT_EQ(LocalDateTimeParts(253402300801, 7000000), (TDateTimeParts{1899, 12, 30, 0, 0, 1, 7}));
}

TEST_F(DateTimeTest, FormatDateTimePatterns)
{
    // Day, month, hour, minute and second are different single digits, so padding shows and a
    // mix-up of two fields changes the text. The 45 ms separates z, which writes 45, from zzz,
    // which writes 045.
    const TDateTime value = At(2026, 3, 4, 7, 8, 9, 45);
    struct TCase {
        const char16_t* Pattern;
        const char16_t* Expected;
    };
    // Besides the plain fields, the rows fix the edge rules: letters in either case are fields, an
    // unclosed quote runs to the end, a run longer than the field knows counts as its full form,
    // and characters with no meaning are copied.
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
    // A pattern that asks for the time gets it at midnight too. Leaving out a zero time is a habit
    // of DateTimeToStr, not of FormatDateTime.
    EXPECT_EQ(FormatDateTime(u"dd.mm.yyyy hh.nn.ss", 0), u"30.12.1899 00.00.00");
    // A call without settings uses the pinned home record; these two pass their own, which takes
    // the place of the pin for that call.
    EXPECT_EQ(FormatDateTime(u"hh:nn", value, UsSettings()), u"07:08");
    EXPECT_EQ(FormatDateTime(u"yyyy/mm/dd hh:nn", value, IsoSettings()), u"2026.03.04 07:08");
    EXPECT_EQ(FormatDateTime(u"dd.mm.yyyy", At(1, 1, 1)), u"01.01.0001");
}

TEST_F(DateTimeTest, DateTimeToStrWritesTheTimeOnlyWhenThereIsOne)
{
    EXPECT_EQ(DateTimeToStr(At(2026, 12, 14, 7, 21, 11)), u"14.12.2026 07:21:11");
    EXPECT_EQ(DateTimeToStr(At(2026, 12, 14)), u"14.12.2026");
    // Whether there is a time is judged by what would be shown. 400 ms past midnight has no whole
    // second, so the text is the date alone, while one second is enough to write 00:00:01.
    EXPECT_EQ(DateTimeToStr(At(2026, 12, 14, 0, 0, 0, 400)), u"14.12.2026"); // milliseconds never show
    EXPECT_EQ(DateTimeToStr(At(2026, 12, 14, 0, 0, 1)), u"14.12.2026 00:00:01");
    EXPECT_EQ(DateTimeToStr(At(2026, 12, 14, 7, 21, 11), UsSettings()), u"12/14/2026 07:21:11");
    EXPECT_EQ(DateTimeToStr(At(2026, 12, 14, 7, 21, 11), IsoSettings()), u"2026-12-14 07.21.11");
    EXPECT_EQ(DateTimeToStr(-1.25), u"29.12.1899 06:00:00");
}

// Takes the four members that shape written text, so table rows can state a complete form in one
// line. The rest, half-day marks included, keep their defaults.
TFormatSettings Settings(const char16_t* ADate, char16_t ADateSeparator, const char16_t* ATime,
                         char16_t ATimeSeparator)
{
    TFormatSettings settings;
    settings.ShortDateFormat = ADate;
    settings.DateSeparator = ADateSeparator;
    settings.LongTimeFormat = ATime;
    settings.TimeSeparator = ATimeSeparator;
    return settings;
}

TEST_F(DateTimeTest, DateTimeToStrFollowsEachSettingsPattern)
{
    // One value has single digits in its fields to show padding. The other has two-digit fields
    // and a three-digit year, which must be written 0987 in full and 87 when shortened.
    const TDateTime early = At(2026, 3, 4, 7, 8, 9, 45);
    const TDateTime late = At(987, 12, 14, 17, 21, 11, 5);
    struct TCase {
        const char* Meaning;
        TFormatSettings Settings;
        const char16_t* Early;
        const char16_t* Late;
    };
    const TCase cases[] = {
        {"home", HomeFormatSettings(), u"04.03.2026 07:08:09", u"14.12.0987 17:21:11"},
        {"one-digit day and month", Settings(u"d/m/yyyy", u'/', u"h:n:s", u':'), u"4/3/2026 7:8:9",
         u"14/12/0987 17:21:11"},
        {"two-digit year", Settings(u"d.m.yy", u'.', u"hh:nn", u':'), u"4.3.26 07:08", u"14.12.87 17:21"},
        {"year first, other separators", Settings(u"yyyy/mm/dd", u'-', u"hh:nn:ss", u'.'), u"2026-03-04 07.08.09",
         u"0987-12-14 17.21.11"},
        {"literals and milliseconds", Settings(u"'day' dd/mm yyyy", u'/', u"hh:nn:ss.zzz z", u':'),
         u"day 04/03 2026 07:08:09.045 45", u"day 14/12 0987 17:21:11.005 5"},
        {"separators outside ASCII", Settings(u"dd/mm/yyyy", u'г', u"hh:nn:ss", u'ч'), u"04г03г2026 07ч08ч09",
         u"14г12г0987 17ч21ч11"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(DateTimeToStr(early, c.Settings), c.Early) << c.Meaning;
        EXPECT_EQ(DateTimeToStr(late, c.Settings), c.Late) << c.Meaning;
        // Midnight is the date alone; FormatDateTime reads the same patterns.
        const std::u16string dateAndTime = c.Settings.ShortDateFormat + u" " + c.Settings.LongTimeFormat;
        // The expected text formats the 07:08:09 value with the date pattern alone, which must
        // equal the text for midnight of the same day.
        EXPECT_EQ(DateTimeToStr(At(2026, 3, 4), c.Settings),
                  FormatDateTime(c.Settings.ShortDateFormat, early, c.Settings))
            << c.Meaning;
        // With a time present, the result is the date pattern, one blank and the time pattern, as
        // if they were a single pattern.
        EXPECT_EQ(DateTimeToStr(early, c.Settings), FormatDateTime(dateAndTime, early, c.Settings)) << c.Meaning;
    }
}

// Patterns of fixed width are written over a template, the others piece by
// piece; where a one-digit form shows two digits both ways must agree.
TEST_F(DateTimeTest, FixedAndOneDigitPatternsAgreeOnTwoDigitValues)
{
    struct TPair {
        const char16_t* Fixed;
        const char16_t* OneDigit;
    };
    const TPair dates[] = {{u"dd/mm/yyyy", u"d/m/yyyy"}, {u"mm/dd/yy", u"m/d/yy"}, {u"yyyy/mm/dd", u"yyyy/m/d"},
                           {u"'on' dd mm yyyy", u"'on' d m yyyy"}};
    const TPair times[] = {{u"hh:nn:ss", u"h:n:s"}, {u"hh:nn", u"h:n"}, {u"hh:nn:ss.zzz", u"h:n:s.z"}};
    // The Cyrillic separator is there because it is not ASCII, and in some code pages it takes
    // more than one byte in the narrow form.
    for (const char16_t dateSeparator : {u'.', u'/', u'-', u'г'}) {
        for (const TPair& date : dates) {
            for (const TPair& time : times) {
                const TFormatSettings fixed = Settings(date.Fixed, dateSeparator, time.Fixed, u':');
                const TFormatSettings oneDigit = Settings(date.OneDigit, dateSeparator, time.OneDigit, u':');
                for (int k = 0; k < 300; ++k) {
                    // Each part is kept at two digits or more: months 10 to 12, days 10 to 28,
                    // hours 10 to 23, minutes and seconds 10 to 59, milliseconds 100 to 999. Days
                    // stop at 28, so each month accepts them. For k = 299 this is 24.12.9671
                    // 15:59:53.363.
                    const TDateTime value = At(1000 + k * 29, 10 + k % 3, 10 + k % 19, 10 + k % 14, 10 + k % 50,
                                               10 + k * 7 % 50, 100 + k * 37 % 900);
                    const std::u16string text = DateTimeToStr(value, fixed);
                    ASSERT_EQ(text, DateTimeToStr(value, oneDigit)) << WideToUtf8(date.Fixed) << WideToUtf8(time.Fixed);
                    std::string ansi, ansiOneDigit;
                    AppendDateTimeToAnsi(ansi, value, fixed);
                    AppendDateTimeToAnsi(ansiOneDigit, value, oneDigit);
                    ASSERT_EQ(ansi, ansiOneDigit);
                    // Ties the narrow writer to the wide one as well; two narrow texts that agree
                    // could otherwise be wrong in the same way.
                    ASSERT_EQ(ansi, WideToAnsi(text));
                    ASSERT_EQ(FormatDateTime(fixed.ShortDateFormat, value, fixed),
                              FormatDateTime(oneDigit.ShortDateFormat, value, oneDigit));
                }
            }
        }
    }
}

// The ANSI form is the bytes of the wide one, whatever the code page, and is
// appended to what the buffer holds.
TEST_F(DateTimeTest, AnsiDateTimeIsTheWideTextNarrowed)
{
    const TFormatSettings settings[] = {
        HomeFormatSettings(), UsSettings(), IsoSettings(), Settings(u"d/m/yyyy", u'/', u"h:n:s", u':'),
        Settings(u"dd/mm/yyyy", u'г', u"hh:nn:ss", u':'), Settings(u"\"год\" yyyy", u'.', u"hh'ч'nn", u':')};
    // The code page stays in force after the call and governs both AppendDateTimeToAnsi and
    // WideToAnsi, so both sides of the comparison are made under the same one.
    for (const char* codePage : {"WINDOWS-1251", "UTF-8", "KOI8-R"}) {
        SetAnsiCodePage(codePage);
        for (const TFormatSettings& s : settings) {
            for (std::int64_t k = 0; k < 2000; ++k) {
                // Steps of about five years run from 1 January 0001 to serial 2957123 or so, just
                // inside the calendar. The seconds are added before day zero too; the exact moment
                // does not matter there, since both writers get the same value.
                const TDateTime value = -693593 + k * 1826.2713 + (k % 3 == 0 ? 0.0 : (k * 7919 % 86400) / 86400.0);
                // The leading x is what the buffer already holds. It has to be in front
                // afterwards, and the rest must be the date text and nothing else.
                std::string text = "x";
                AppendDateTimeToAnsi(text, value, s);
                ASSERT_EQ(text.front(), 'x');
                ASSERT_EQ(text.substr(1), WideToAnsi(DateTimeToStr(value, s))) << codePage << " " << value;
            }
        }
    }
    // Later tests hand over single bytes such as \xE3 for a Cyrillic letter, which reads correctly
    // only under the default page.
    SetAnsiCodePage(kDefaultAnsiCodePage);
}

// The patterns are read once per settings: other settings, and the same
// record changed in place, are read again.
TEST_F(DateTimeTest, ChangedSettingsAreReadAgain)
{
    const TDateTime value = At(2026, 12, 14, 7, 21, 11);
    // A named record, because the test changes its members in place: its address stays the same
    // while its contents do not.
    TFormatSettings settings = HomeFormatSettings();
    TDateTime back = 0;
    EXPECT_EQ(DateTimeToStr(value, settings), u"14.12.2026 07:21:11");
    EXPECT_EQ(DateTimeToStr(value, UsSettings()), u"12/14/2026 07:21:11");
    // Reading and writing alternate between two records, so patterns kept for one must not be used
    // for the other in either direction.
    EXPECT_TRUE(TryStrToDateTime(u"12/14/2026", back, UsSettings()));
    EXPECT_EQ(DateTimeToStr(value, settings), u"14.12.2026 07:21:11");
    settings.DateSeparator = u'-';
    settings.ShortDateFormat = u"yyyy/mm/dd";
    EXPECT_EQ(DateTimeToStr(value, settings), u"2026-12-14 07:21:11");
    EXPECT_TRUE(TryStrToDateTime(u"2026-12-14", back, settings));
    // After the change the old form has to be refused. Accepting it would mean the reader still
    // works from the patterns it saw before.
    EXPECT_FALSE(TryStrToDateTime(u"14.12.2026", back, settings));
    settings.LongTimeFormat = u"hh:nn";
    EXPECT_EQ(DateTimeToStr(value, settings), u"2026-12-14 07:21");
    // Here only the separator tells the two records apart: the same pattern gives 14-12 with the
    // changed one and 14.12 with a fresh home record.
    EXPECT_EQ(FormatDateTime(u"dd/mm", value, settings), u"14-12");
    EXPECT_EQ(FormatDateTime(u"dd/mm", value, HomeFormatSettings()), u"14.12");

    // Each pin is a record of its own, and one held from before keeps its
    // forms.
    PinFormatSettings(UsSettings());
    // A reference, not a copy. It is used again after the next pin, so an earlier pinned record
    // has to stay alive and unchanged when a new one takes its place.
    const TFormatSettings& us = FormatSettings();
    EXPECT_EQ(DateTimeToStr(value), u"12/14/2026 07:21:11");
    PinFormatSettings(IsoSettings());
    EXPECT_EQ(DateTimeToStr(value), u"2026-12-14 07.21.11");
    EXPECT_EQ(DateTimeToStr(value, us), u"12/14/2026 07:21:11");
    EXPECT_TRUE(TryStrToDateTime(u"2026-12-14", back));
    EXPECT_EQ(DateTimeToStr(value), u"2026-12-14 07.21.11");
}

TEST_F(DateTimeTest, ThreadsWithOtherSettingsDoNotMeet)
{
    // Writes and reads back in a tight loop, stopping at the first mismatch. The outcome leaves
    // through AOk, so the checks are made on the test's own thread.
    const auto run = [](const TFormatSettings& ASettings, const std::u16string& AExpected, bool& AOk) {
        AOk = true;
        for (int i = 0; i < 20000 && AOk; ++i) {
            TDateTime back = 0;
            AOk = DateTimeToStr(At(2026, 12, 14, 7, 21, 11), ASettings) == AExpected &&
                  TryStrToDateTime(AExpected, back, ASettings) && back == At(2026, 12, 14, 7, 21, 11);
        }
    };
    bool homeOk = false, usOk = false;
    // std::thread copies its arguments, so std::ref is needed for the lambda to reach the caller's
    // flags. The flags may be read only after both joins.
    std::thread home(run, HomeFormatSettings(), u"14.12.2026 07:21:11", std::ref(homeOk));
    std::thread us(run, UsSettings(), u"12/14/2026 07:21:11", std::ref(usOk));
    home.join();
    us.join();
    EXPECT_TRUE(homeOk);
    EXPECT_TRUE(usOk);
}

TEST_F(DateTimeTest, TryStrToDateTimeReadsWhatTheSettingsWrite)
{
    struct TCase {
        const char16_t* Text;
        TDateTime Expected;
    };
    // The reader is more generous than the writer: blanks around the text, several blanks before
    // the time, a time without seconds and one-digit fields are accepted.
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
        // The start value matches no expected result, so a reader that returns true without
        // storing anything is caught.
        TDateTime value = -12345;
        EXPECT_TRUE(TryStrToDateTime(c.Text, value)) << WideToUtf8(c.Text);
        EXPECT_EQ(value, c.Expected) << WideToUtf8(c.Text);
    }
}

TEST_F(DateTimeTest, TryStrToDateTimeRefusesWhatIsNotADateTime)
{
    // The whole text has to be used up, so trailing characters and an unfinished time refuse it.
    // Fields have a greatest width, which rules out 014 and 007, signs are not taken, and digits
    // must be ASCII ones.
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
        // A refused text must leave the caller's value alone, so 42 has to come back each time.
        TDateTime value = 42;
        EXPECT_FALSE(TryStrToDateTime(text, value)) << WideToUtf8(text);
        EXPECT_EQ(value, 42) << WideToUtf8(text);
    }
    EXPECT_THROW(StrToDateTime(u"31.02.2026"), EConvertError);
    EXPECT_EQ(StrToDateTime(u"14.12.2026"), At(2026, 12, 14));
}

// The program's own full form is read straight; with a blank before it the
// general reading takes the same text. Both must agree on every text one
// character away from a written one.
TEST_F(DateTimeTest, FullFormAndGeneralReadingAgree)
{
    const TFormatSettings settings[] = {HomeFormatSettings(), UsSettings(), IsoSettings(),
                                        Settings(u"dd/mm/yyyy", u'г', u"hh:nn:ss", u':')};
    // Eighteen characters: the digits, the separators in use, blanks and letters. Put at each
    // position of the three written texts under four settings, they make 3456 texts, some equal to
    // the original.
    const std::u16string replacements = u"0123456789 .:/-\tx\u0433";
    int checked = 0;
    for (const TFormatSettings& s : settings) {
        for (const TDateTime value : {At(2026, 12, 14, 7, 21, 11), At(2024, 2, 29), At(1, 1, 1, 23, 59, 59)}) {
            const std::u16string written = DateTimeToStr(value, s);
            for (std::size_t at = 0; at < written.size(); ++at) {
                for (const char16_t c : replacements) {
                    std::u16string text = written;
                    text[at] = c;
                    // Both start alike, so comparing them after a refusal also shows that neither
                    // reader left half a result behind.
                    TDateTime full = -1, general = -1;
                    const bool read = TryStrToDateTime(text, full, s);
                    ASSERT_EQ(read, TryStrToDateTime(u" " + text, general, s)) << WideToUtf8(text);
                    ASSERT_EQ(full, general) << WideToUtf8(text);
                    TDateTime narrow = -1;
                    ASSERT_EQ(TryStrToDateTime(std::string_view(WideToAnsi(text)), narrow, s), read);
                    ASSERT_EQ(narrow, full) << WideToUtf8(text);
                    checked += read;
                }
            }
        }
    }
    // Agreement would also hold if each text were refused. The count shows that the accepting side
    // was exercised.
    EXPECT_GT(checked, 100); // some of the changed texts are dates still
}

TEST_F(DateTimeTest, TwoDigitYearsLieWithinFiftyYearsOfToday)
{
    // With today in June 2026, the two-digit window runs from 1976 to 2075: 75 is 49 years ahead
    // and becomes 2075, while 76 would be 50 ahead and becomes 1976. Without the fixed clock these
    // results would move with the year.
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
    // Read month first, this text has month 14. The strict reader does not try the other order.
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
            // Before day zero the time is subtracted, so that the seconds count forward from
            // midnight of that day. Day -1 with six hours is -1.25, not -0.75.
            const TDateTime value = day < 0 ? day - (k * 7919 % 86400) / 86400.0 : day + (k * 7919 % 86400) / 86400.0;
            const std::u16string text = DateTimeToStr(value, s);
            TDateTime back = 0;
            ASSERT_TRUE(TryStrToDateTime(text, back, s)) << WideToUtf8(text);
            // The text is compared exactly, the number only to 1e-9 of a day, under 0.1 ms,
            // because the last bits of the fraction may differ after the round trip.
            ASSERT_EQ(DateTimeToStr(back, s), text);
            ASSERT_NEAR(back, value, 1e-9) << WideToUtf8(text);
            ++checked;
        }
        // 3652059 days in steps of 13 give 280928 dates, so a loop that ended early would show
        // here.
        EXPECT_GT(checked, 280000);
    }
    // Leap days, the calendar's ends and midnight written without a time.
    for (const TDateTime value : {At(2000, 2, 29), At(2024, 2, 29, 23, 59, 59), At(1600, 2, 29, 12), At(1, 1, 1),
                                  At(9999, 12, 31, 23, 59, 59), At(2026, 12, 14)}) {
        const std::u16string text = DateTimeToStr(value);
        TDateTime back = 0;
        ASSERT_TRUE(TryStrToDateTime(text, back)) << WideToUtf8(text);
        // Exact equality can be asked here, since these values come from whole parts through the
        // same kind of encoding.
        EXPECT_EQ(back, value) << WideToUtf8(text);
    }
}

TEST_F(DateTimeTest, AnsiTextParsesLikeWideText)
{
    // Includes refused texts, bytes above ASCII and an empty text, since narrow and wide have to
    // agree on refusals as well as on values.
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
    // The literal is cut after each \xE3 because a hex escape takes in as many hex digits as
    // follow; without the cut the digits 12 would become part of it.
    ASSERT_TRUE(TryStrToDateTime(std::string_view("14\xE3" "12\xE3" "2026"), value, settings));
    EXPECT_EQ(value, At(2026, 12, 14));
}

namespace {

// Takes the record by value and returns the changed copy, so the caller's settings stay as they
// were.
TFormatSettings WithMarks(TFormatSettings ASettings, const char16_t* AAM, const char16_t* APM)
{
    ASettings.TimeAMString = AAM;
    ASettings.TimePMString = APM;
    return ASettings;
}

// A reading of one text: its value, or none when it is refused. The ANSI
// overload must agree with the wide one.
struct TReadCase {
    const char* Meaning;
    TFormatSettings Settings;
    const char16_t* Text;
    std::optional<TDateTime> Expected;
};

using TReader = bool (*)(std::u16string_view, TDateTime&, const TFormatSettings&);
using TAnsiReader = bool (*)(std::string_view, TDateTime&, const TFormatSettings&);

// The two function types pick the overload: a call may pass the same name twice, and the wide
// version goes to ARead and the narrow one to AReadAnsi.
void ExpectReadings(const std::vector<TReadCase>& ACases, TReader ARead, TAnsiReader AReadAnsi)
{
    for (const TReadCase& c : ACases) {
        SCOPED_TRACE(std::string(c.Meaning) + ": " + WideToUtf8(c.Text));
        TDateTime wide = -12345, narrow = -12345;
        const bool read = ARead(c.Text, wide, c.Settings);
        EXPECT_EQ(read, c.Expected.has_value());
        // For a refused text the expected value is the starting marker, so this line checks both
        // the value read and that a refusal writes nothing.
        EXPECT_EQ(wide, c.Expected.value_or(-12345));
        EXPECT_EQ(AReadAnsi(WideToAnsi(c.Text), narrow, c.Settings), read);
        EXPECT_EQ(narrow, wide);
    }
}

} // namespace

// Where the settings have half-day marks, a time may carry one before or
// after it; 12 AM is midnight and 12 PM noon. Times without a mark stay
// 24-hour, so what the program writes still reads.
TEST_F(DateTimeTest, TwelveHourTimesReadWithTheMarks)
{
    const TFormatSettings us = WithMarks(UsSettings(), u"AM", u"PM");
    const TFormatSettings cyrillic = WithMarks(HomeFormatSettings(), u"ДП", u"ПП");
    const std::nullopt_t refused = std::nullopt;
    // With a mark the hour must be 1 to 12: 12 AM becomes 0, 12:30 PM stays 12:30 and 1:05:09 pm
    // becomes 13:05:09. Case does not matter, which is why marks that differ only in case cannot
    // be told apart and are not used. Marks with a digit, or as long as the nine-character ones
    // here, are not used either.
    const std::vector<TReadCase> cases = {
        {"morning", us, u"02/01/2026 10:00:00 AM", At(2026, 2, 1, 10)},
        {"evening", us, u"02/01/2026 10:00:00 PM", At(2026, 2, 1, 22)},
        {"12 AM is midnight", us, u"12/14/2026 12:00:00 AM", At(2026, 12, 14)},
        {"12 PM is noon", us, u"12/14/2026 12:30 PM", At(2026, 12, 14, 12, 30)},
        {"one-digit hour, small letters", us, u"02/01/2026 1:05:09 pm", At(2026, 2, 1, 13, 5, 9)},
        {"no blank before the mark", us, u"02/01/2026 10:00:00AM", At(2026, 2, 1, 10)},
        {"mark first", us, u"02/01/2026 AM 10:00:00", At(2026, 2, 1, 10)},
        {"mark first, no blank", us, u"02/01/2026 PM10:00", At(2026, 2, 1, 22)},
        {"24-hour as written", us, u"02/01/2026 22:00:00", At(2026, 2, 1, 22)},
        {"24-hour before one", us, u"02/01/2026 00:30:00", At(2026, 2, 1, 0, 30)},
        {"marks outside ASCII", cyrillic, u"01.02.2026 10:00:00 ПП", At(2026, 2, 1, 22)},
        {"hour 13 with a mark", us, u"02/01/2026 13:00:00 PM", refused},
        {"hour 0 with a mark", us, u"02/01/2026 00:30:00 AM", refused},
        {"two marks", us, u"02/01/2026 10:00:00 AM PM", refused},
        {"marks on both sides", us, u"02/01/2026 AM 10:00:00 AM", refused},
        {"mark without a time", us, u"02/01/2026 AM", refused},
        {"hour alone", us, u"02/01/2026 10 AM", refused},
        {"part of a mark", us, u"02/01/2026 10:00:00 A", refused},
        {"more than a mark", us, u"02/01/2026 10:00:00 AMX", refused},
        {"mark before the date", us, u"AM 02/01/2026 10:00:00", refused},
        {"no marks in the settings", HomeFormatSettings(), u"01.02.2026 10:00:00 AM", refused},
        {"marks alike", WithMarks(HomeFormatSettings(), u"x", u"X"), u"01.02.2026 10:00:00 x", refused},
        {"mark with a digit", WithMarks(HomeFormatSettings(), u"A1", u"P1"), u"01.02.2026 10:00:00 A1", refused},
        {"mark too long", WithMarks(HomeFormatSettings(), u"morning..", u"evening.."),
         u"01.02.2026 10:00:00 morning..", refused},
    };
    ExpectReadings(cases, TryStrToDateTime, TryStrToDateTime);
}

// Stored texts are read in the settings' own form, then the home form, then
// ISO 8601; the first that reads the whole text wins, so a text the settings
// read is never read another way.
TEST_F(DateTimeTest, LenientReadingTakesTheFirstFormThatReadsTheText)
{
    const TFormatSettings us = WithMarks(UsSettings(), u"AM", u"PM");
    const TFormatSettings home = HomeFormatSettings();
    // This record and the next are built to clash with the home and ISO forms. 01.02.2026 reads as
    // 2 January here, but 13.02.2026 has no month 13 and falls through to the home form, 13
    // February.
    const TFormatSettings monthFirstDots = Settings(u"mm/dd/yyyy", u'.', u"hh:nn:ss", u':');
    const TFormatSettings yearDayMonth = Settings(u"yyyy/dd/mm", u'-', u"hh:nn:ss", u':');
    const TFormatSettings cyrillicSeparator = Settings(u"dd/mm/yyyy", u'г', u"hh:nn:ss", u':');
    const std::nullopt_t refused = std::nullopt;
    // The ISO rows are strict where the home form is lenient: fields need their full digits, T
    // must be a capital with a time behind it, and zones, offsets and fractions are refused.
    const std::vector<TReadCase> cases = {
        {"the settings' own, 12-hour", us, u"02/01/2026 10:00:00 PM", At(2026, 2, 1, 22)},
        {"home form", us, u"01.02.2026 10:00:00", At(2026, 2, 1, 10)},
        {"home form, date alone", us, u"01.02.2026", At(2026, 2, 1)},
        {"home form, short fields", us, u"1.2.2026 7:05", At(2026, 2, 1, 7, 5)},
        {"ISO with a blank", us, u"2026-02-01 10:00:00", At(2026, 2, 1, 10)},
        {"ISO with T", us, u"2026-02-01T10:00:00", At(2026, 2, 1, 10)},
        {"ISO without seconds", home, u"2026-02-01T10:00", At(2026, 2, 1, 10)},
        {"ISO date alone", home, u"2026-02-01", At(2026, 2, 1)},
        {"ISO between blanks", home, u"\t2026-02-01 10:00:00 ", At(2026, 2, 1, 10)},
        {"ISO beside another separator", cyrillicSeparator, u"2026-02-01T10:00:00", At(2026, 2, 1, 10)},
        {"home beside another separator", cyrillicSeparator, u"01.02.2026", At(2026, 2, 1)},
        {"the settings' own beside another separator", cyrillicSeparator, u"01г02г2026", At(2026, 2, 1)},
        {"month first with dots wins", monthFirstDots, u"01.02.2026", At(2026, 1, 2)},
        {"no month 13: the home form", monthFirstDots, u"13.02.2026", At(2026, 2, 13)},
        {"year, day, month wins over ISO", yearDayMonth, u"2026-02-01", At(2026, 1, 2)},
        {"no month 13: ISO", yearDayMonth, u"2026-02-13", At(2026, 2, 13)},
        {"slashes not the settings': month first", home, u"02/01/2026 10:00:00", At(2026, 2, 1, 10)},
        {"marks are only the settings'", home, u"01.02.2026 10:00:00 AM", refused},
        {"home form takes no marks", us, u"01.02.2026 10:00:00 AM", refused},
        {"ISO takes no marks", us, u"2026-02-01 10:00:00 AM", refused},
        {"ISO zone", us, u"2026-02-01T10:00:00Z", refused},
        {"ISO offset", us, u"2026-02-01T10:00:00+03:00", refused},
        {"ISO fraction", us, u"2026-02-01T10:00:00.500", refused},
        {"ISO short fields", us, u"2026-2-1", refused},
        {"ISO small t", us, u"2026-02-01t10:00:00", refused},
        {"ISO T without a time", us, u"2026-02-01T", refused},
        {"ISO blank and T", us, u"2026-02-01 T10:00", refused},
        {"ISO hour 24", us, u"2026-02-01T24:00:00", refused},
        {"ISO 30 February", us, u"2026-02-30", refused},
        {"ISO without dashes", us, u"20260201T100000", refused},
        {"ISO five-digit year", us, u"02026-02-01", refused},
        {"empty", us, u"", refused},
        {"words", us, u"tomorrow", refused},
    };
    // The strict reader would refuse many of these texts; the lenient pair goes through the same
    // checks for value, refusal and agreement of wide and narrow.
    ExpectReadings(cases, TryStrToDateTimeLenient, TryStrToDateTimeLenient);
}

// What the program and the locales write under en_US, C and POSIX reads
// under any settings, after their own form, the home form and ISO 8601; a
// date the settings read their own way keeps it. The reading tells which
// form read the text, wide and narrow alike.
TEST_F(DateTimeTest, StoredDateTimesOfOtherLocalesReadLast)
{
    SetClock([] { return At(2026, 6, 1); }); // for two-digit years
    const TFormatSettings home = HomeFormatSettings();
    const TFormatSettings us = WithMarks(UsSettings(), u"AM", u"PM");
    // Slashes with the day first compete with the month-first form tried last. 02/01/2026 stays 2
    // January because the settings read it, while 12/15/2026 has no month 15 and ends up as 15
    // December.
    const TFormatSettings dayFirstSlashes = Settings(u"dd/mm/yyyy", u'/', u"hh:nn:ss", u':');
    const TFormatSettings dayFirstDashes = Settings(u"dd/mm/yyyy", u'-', u"hh:nn:ss", u':');
    using F = TDateTimeForm;
    const struct {
        const char* Meaning;
        TFormatSettings Settings;
        const char16_t* Text;
        std::optional<TDateTime> Expected;
        // Keeps the form apart from the value, since two forms can give the same date and only the
        // returned form shows which one was used.
        TDateTimeForm Form;
    } cases[] = {
        {"en_US as the program writes it", home, u"12/15/2026 13:05:00", At(2026, 12, 15, 13, 5), F::OtherLocale},
        {"en_US, date alone", home, u"12/15/2026", At(2026, 12, 15), F::OtherLocale},
        {"en_US, a day of 12 or less: month first", home, u"02/01/2026 10:00:00", At(2026, 2, 1, 10), F::OtherLocale},
        {"en_US's own 12-hour time, PM", home, u"12/15/2026 01:05:00 PM", At(2026, 12, 15, 13, 5), F::OtherLocale},
        {"en_US's own 12-hour time, 12 AM", home, u"12/15/2026 12:00:09 AM", At(2026, 12, 15, 0, 0, 9),
         F::OtherLocale},
        {"12-hour, short fields, small letters", home, u"2/1/2026 1:05 pm", At(2026, 2, 1, 13, 5), F::OtherLocale},
        {"C and POSIX: two-digit year", home, u"12/15/26 13:05:00", At(2026, 12, 15, 13, 5), F::OtherLocale},
        {"beside dashes of the settings", dayFirstDashes, u"12/15/2026 13:05:00", At(2026, 12, 15, 13, 5),
         F::OtherLocale},
        {"the settings' day-first slashes win", dayFirstSlashes, u"02/01/2026 10:00:00", At(2026, 1, 2, 10),
         F::Settings},
        {"no month 15: month first after all", dayFirstSlashes, u"12/15/2026 13:05:00", At(2026, 12, 15, 13, 5),
         F::OtherLocale},
        {"the settings' own", us, u"12/15/2026 01:05:00 PM", At(2026, 12, 15, 13, 5), F::Settings},
        {"the home form", us, u"15.12.2026 13:05:00", At(2026, 12, 15, 13, 5), F::Home},
        {"ISO 8601", home, u"2026-12-15 13:05:00", At(2026, 12, 15, 13, 5), F::Iso},
        {"hour 13 with a mark", home, u"12/15/2026 13:05:00 PM", std::nullopt, F::None},
        {"no month 13 either way", home, u"13/13/2026", std::nullopt, F::None},
        {"another mark", home, u"12/15/2026 01:05:00 XM", std::nullopt, F::None},
        {"month first with dashes", home, u"12-15-2026", std::nullopt, F::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Meaning) + ": " + WideToUtf8(c.Text));
        TDateTime wide = -12345, narrow = -12345;
        // Form None stands for a refusal, and the next line then expects the marker to be
        // untouched.
        EXPECT_EQ(ReadStoredDateTime(c.Text, wide, c.Settings), c.Form);
        EXPECT_EQ(wide, c.Expected.value_or(-12345));
        EXPECT_EQ(ReadStoredDateTime(std::string_view(WideToAnsi(c.Text)), narrow, c.Settings), c.Form);
        EXPECT_EQ(narrow, wide);
    }
}

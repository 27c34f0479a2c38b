#include "platform/DateTimeCalendar.h"
#include "platform/ThreadCache.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>

namespace {

std::mutex gClockLock;
TClock gClock;
std::atomic<bool> gClockSet{false}; // the system clock needs no lock

// A second of the system clock and the time zone it is read in: what tzset()
// leaves in tzname, timezone and daylight when the zone changes.
struct TZonedSecond {
    std::time_t Second;
    const char* Names[2];
    long Offset;
    int Daylight;

    static TZonedSecond Of(std::time_t ASecond) { return {ASecond, {tzname[0], tzname[1]}, timezone, daylight}; }
};

// The same, kept: the zone's names by their text.
struct TZonedSecondKey {
    explicit TZonedSecondKey(const TZonedSecond& ASecond)
        : Second(ASecond.Second), Names{std::string(Text(ASecond.Names[0])), std::string(Text(ASecond.Names[1]))},
          Offset(ASecond.Offset), Daylight(ASecond.Daylight)
    {
    }
    bool operator==(const TZonedSecond& B) const
    {
        return Second == B.Second && Offset == B.Offset && Daylight == B.Daylight && SameName(Names[0], B.Names[0]) &&
               SameName(Names[1], B.Names[1]);
    }
    static std::string_view Text(const char* AName) { return AName ? std::string_view(AName) : std::string_view(); }
    // A zone's name is a few characters long: compared in place, without
    // measuring it first.
    static bool SameName(const std::string& AKept, const char* AName)
    {
        if (!AName) return AKept.empty();
        const std::size_t size = AKept.size();
        for (std::size_t i = 0; i < size; ++i)
            if (AName[i] != AKept[i]) return false; // stops at AName's end too: AKept holds no NUL
        return AName[size] == '\0';
    }

    std::time_t Second;
    std::string Names[2];
    long Offset;
    int Daylight;
};

// The local date and time of one second: localtime_r takes a lock and
// searches the zone's transitions, and a log writes many lines within one
// second.
TDateTimeParts ReadLocalSecond(const TZonedSecond& ASecond)
{
    tm local{};
    localtime_r(&ASecond.Second, &local); // a failure leaves day 0 of month 1 of 1900, which the check below refuses
    TDateTimeParts parts{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                         std::min(local.tm_sec, 59), 0};
    TDateTime date = 0;
    if (!TryEncodeDate(parts.Year, parts.Month, parts.Day, date)) {
        // A moment outside the calendar reads as day 0 at its time of day.
        const TDateTimeParts dayZero;
        parts.Year = dayZero.Year;
        parts.Month = dayZero.Month;
        parts.Day = dayZero.Day;
    }
    return parts;
}

struct TLocalSecondTag;
using TLocalSecondCache = TThreadCache<TLocalSecondTag, TZonedSecondKey, TDateTimeParts>;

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
    return CombineDateAndTime(date, time);
}

// The clock a test set, or none.
TClock SetClockOrNone()
{
    if (!gClockSet.load(std::memory_order_acquire)) return {};
    std::lock_guard guard(gClockLock);
    return gClock;
}

} // namespace

TDateTimeParts LocalDateTimeParts(std::time_t ASeconds, long ANanoSeconds)
{
    TDateTimeParts parts = TLocalSecondCache::Get(TZonedSecond::Of(ASeconds), ReadLocalSecond);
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

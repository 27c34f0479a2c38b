/*
 * Converts dates between libical's properties and the task's local date-times. Reading turns a UTC
 * or zoned value into an absolute moment and that moment into local time, while floating values
 * and plain dates keep their numbers. Writing goes the other way, with mktime giving the moment.
 * Both directions look zones up in a TZoneTable, so a zoned value returns to its own wall time
 * only if the same zones are at hand. FormFor comes before TimeInForm, which cuts the time of day
 * off a date-only value without checking it.
 */
#include "ical/IcalDates.h"

#include "ical/IcalParsing.h"
#include "platform/Errors.h"

namespace {

TDateTimeParts WithoutMilliSeconds(TDateTime AValue)
{
    TDateTimeParts parts = DecodeDateTime(AValue);
    parts.MilliSecond = 0;
    return parts;
}

TDateTime LocalOfMoment(std::time_t AMoment)
{
    return EncodeDateTime(LocalDateTimeParts(AMoment, 0));
}

// The moment a local wall time names, as the C library's zone reads it.
std::time_t MomentOfLocal(TDateTime ALocal)
{
    const TDateTimeParts parts = WithoutMilliSeconds(ALocal);
    // The tm fields count years from 1900 and months from 0, so March 2024 goes in as 124 and 2.
    tm local{};
    local.tm_year = parts.Year - 1900;
    local.tm_mon = parts.Month - 1;
    local.tm_mday = parts.Day;
    local.tm_hour = parts.Hour;
    local.tm_min = parts.Minute;
    local.tm_sec = parts.Second;
    // A negative flag leaves it to mktime to find out whether summer time holds on that day; 0
    // would shift summer times by the hour.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

TDateTime WallTime(const icaltimetype& ATime)
{
    return EncodeDateTime({ATime.year, ATime.month, ATime.day, ATime.hour, ATime.minute, ATime.second, 0});
}

icaltimetype IcalTimeOf(const TDateTimeParts& AParts, bool ADateOnly)
{
    // The null date carries the is_date mark, which makes libical treat the value as a date
    // without a time.
    icaltimetype time = ADateOnly ? icaltime_null_date() : icaltime_null_time();
    time.year = AParts.Year;
    time.month = AParts.Month;
    time.day = AParts.Day;
    if (!ADateOnly) {
        time.hour = AParts.Hour;
        time.minute = AParts.Minute;
        time.second = AParts.Second;
    }
    return time;
}

std::string TzidOf(icalproperty* AProperty)
{
    icalparameter* tzid = icalproperty_get_first_parameter(AProperty, ICAL_TZID_PARAMETER);
    const char* text = tzid ? icalparameter_get_tzid(tzid) : nullptr;
    return text ? text : "";
}

// libical opens the zone data file named by a zone it does not list, so a TZID
// from outside must be a zone name and never a path: letters, digits, '_',
// '-' and '+' in parts between single slashes.
bool IsZoneName(std::string_view AName)
{
    if (AName.empty() || AName.size() > 64 || AName.front() == '/' || AName.back() == '/') return false;
    // Starting from a slash makes a slash legal only after another character: "Europe/Berlin"
    // passes, "a//b" fails at its second slash, and "../x" fails at once because a dot is not in
    // the set.
    char previous = '/';
    for (const char c : AName) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-' || c == '+';
        if (!plain && !(c == '/' && previous != '/')) return false;
        previous = c;
    }
    return true;
}

// A TZID as libical-based programs write them names the same zones.
std::string_view WithoutLibicalPrefix(std::string_view ATzid)
{
    // The longer prefix must be tried first, since the shorter one also begins it and would leave
    // "Tzfile/" in front of the zone name.
    for (const std::string_view prefix : {"/freeassociation.sourceforge.net/Tzfile/", "/freeassociation.sourceforge.net/"})
        if (ATzid.substr(0, prefix.size()) == prefix) return ATzid.substr(prefix.size());
    return ATzid;
}

} // namespace

TZoneTable::TZoneTable(const std::vector<TContentLines>& AZones)
{
    for (const TContentLines& lines : AZones) {
        // Without this check size() - 1 would wrap round to the largest index.
        if (lines.empty()) continue;
        TIcalComponentPtr component = ParseComponent(lines, 0, lines.size() - 1);
        if (!component || icalcomponent_isa(component.get()) != ICAL_VTIMEZONE_COMPONENT) continue;
        icalproperty* tzid = icalcomponent_get_first_property(component.get(), ICAL_TZID_PROPERTY);
        const char* name = tzid ? icalproperty_get_tzid(tzid) : nullptr;
        if (!name || Find(name)) continue;
        std::string key = name;
        TIcalZonePtr zone(icaltimezone_new());
        // Until the zone accepts the component its own handle still owns it and frees it on this
        // early way out, so the release has to come after the call.
        if (!icaltimezone_set_component(zone.get(), component.get())) continue;
        component.release(); // the zone owns it now
        FOwn.emplace_back(std::move(key), std::move(zone));
    }
}

// The zone is lent, not given: it belongs to this table or to libical, and one from the table
// lives no longer than the table does.
icaltimezone* TZoneTable::Find(const std::string& ATzid) const
{
    for (const auto& [name, zone] : FOwn)
        if (name == ATzid) return zone.get();
    if (ATzid.empty()) return nullptr;
    if (SameNameIgnoringCase(ATzid, "UTC")) return icaltimezone_get_utc_timezone();
    const std::string location(WithoutLibicalPrefix(ATzid));
    return IsZoneName(location) ? icaltimezone_get_builtin_timezone(location.c_str()) : nullptr;
}

TIcalDate ReadDate(icalproperty* AProperty, const TZoneTable& AZones)
{
    TIcalDate date;
    icalvalue* value = AProperty ? icalproperty_get_value(AProperty) : nullptr;
    if (!value || (icalvalue_isa(value) != ICAL_DATETIME_VALUE && icalvalue_isa(value) != ICAL_DATE_VALUE)) return date;
    const icaltimetype time = icalvalue_get_datetime(value);
    if (icaltime_is_null_time(time) || !icaltime_is_valid_time(time)) return date;
    try {
        // The date test comes first, so a plain date is never shifted by a zone, even when a TZID
        // stands beside it.
        if (time.is_date) {
            date.Form.Kind = TDateForm::TKind::DateOnly;
            date.Local = EncodeDate(time.year, time.month, time.day);
        } else if (icaltime_is_utc(time)) {
            date.Form.Kind = TDateForm::TKind::Utc;
            date.Local = LocalOfMoment(icaltime_as_timet_with_zone(time, icaltimezone_get_utc_timezone()));
        } else if (std::string tzid = TzidOf(AProperty); !tzid.empty()) {
            // A zone nobody defines: its wall time is the best reading there is.
            date.Form = {TDateForm::TKind::Zoned, tzid};
            icaltimezone* zone = AZones.Find(tzid);
            // For example, 09:00 in New York on 15 January is 14:00 UTC, which a computer in
            // Berlin gets as 15:00.
            date.Local = zone ? LocalOfMoment(icaltime_as_timet_with_zone(time, zone)) : WallTime(time);
        } else {
            date.Local = WallTime(time);
        }
    } catch (const EConvertError&) {
        date = {}; // a date outside the calendar reads as none
    }
    return date;
}

TDateForm FormFor(TDateTime ALocal, const TDateForm& AWanted)
{
    // A date-only task moved to 14:30 gets the default form, floating, so its time is not lost.
    if (AWanted.Kind == TDateForm::TKind::DateOnly && !IsMidnight(ALocal)) return {};
    return AWanted;
}

icaltimetype TimeInForm(TDateTime ALocal, const TDateForm& AForm, const TZoneTable& AZones)
{
    using TKind = TDateForm::TKind;
    if (AForm.Kind == TKind::DateOnly) return IcalTimeOf(WithoutMilliSeconds(ALocal), true);
    if (AForm.Kind == TKind::Utc) {
        icaltimetype time = icaltime_from_timet_with_zone(MomentOfLocal(ALocal), 0, icaltimezone_get_utc_timezone());
        // The zone mark is what makes libical write the value with a closing Z.
        time.zone = icaltimezone_get_utc_timezone();
        return time;
    }
    if (AForm.Kind == TKind::Zoned) {
        if (icaltimezone* zone = AZones.Find(AForm.Tzid)) {
            icaltimetype time = icaltime_from_timet_with_zone(MomentOfLocal(ALocal), 0, zone);
            time.zone = nullptr; // written as wall time beside its TZID
            return time;
        }
    }
    return IcalTimeOf(WithoutMilliSeconds(ALocal), false);
}

bool SameSecond(TDateTime A, TDateTime B)
{
    // Parts are cut, not rounded: 10:00:00.200 and 10:00:00.900 are the same, 10:00:00.999 and
    // 10:00:01.000 are not.
    return A == B || WithoutMilliSeconds(A) == WithoutMilliSeconds(B);
}

bool IsMidnight(TDateTime AValue)
{
    const TDateTimeParts parts = WithoutMilliSeconds(AValue);
    return parts.Hour == 0 && parts.Minute == 0 && parts.Second == 0;
}

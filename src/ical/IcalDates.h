#pragma once
// A VTODO's dates and the task's local date-times: a floating value is local
// wall time, a UTC or zoned one is converted to the local zone, a date alone
// is midnight; written back, a value keeps the form it came in.
#include "ical/ContentLines.h"
#include "ical/IcalHandles.h"
#include "platform/DateTime.h"

#include <ctime>
#include <string>
#include <utility>
#include <vector>

struct TDateForm {
    enum class TKind { Floating, Utc, Zoned, DateOnly };
    TKind Kind = TKind::Floating;
    std::string Tzid; // for Zoned

    bool operator==(const TDateForm&) const = default;
};

// The zones a VTODO's TZIDs may name: the VTIMEZONE components that came with
// it first, then the zones libical knows by name (the system's zone data); a
// TZID that is no zone name (a path) names none.
class TZoneTable {
public:
    explicit TZoneTable(const std::vector<TContentLines>& AZones);
    icaltimezone* Find(const std::string& ATzid) const; // none for a zone nobody defines

private:
    std::vector<std::pair<std::string, TIcalZonePtr>> FOwn;
};

struct TIcalDate {
    TDateTime Local = 0; // 0 when absent or unreadable: the zero date means no date
    TDateForm Form;
};

// A DTSTART or DUE property (or none) as a local date-time and its form.
TIcalDate ReadDate(icalproperty* AProperty, const TZoneTable& AZones);
// The form a local date-time can go out in, given the one wanted: a date
// alone needs midnight, other values go out as floating time.
TDateForm FormFor(TDateTime ALocal, const TDateForm& AWanted);
// A local date-time as the property's time in AForm (one FormFor gave); a
// zoned time is wall time in its zone, written beside its TZID, and a zone
// nobody defines keeps the local wall time.
icaltimetype TimeInForm(TDateTime ALocal, const TDateForm& AForm, const TZoneTable& AZones);
// The same moment: equal to the second, as the task file keeps date-times.
bool SameSecond(TDateTime A, TDateTime B);
bool IsMidnight(TDateTime AValue);

#pragma once
// What the calendar's parts share with the readers and the clock.
#include "platform/DateTime.h"

// A date and a time of day joined as the serial convention has it: before
// day 0 the time counts away from zero.
inline TDateTime CombineDateAndTime(TDateTime ADate, TDateTime ATime)
{
    return ADate < 0 ? ADate - ATime : ADate + ATime;
}

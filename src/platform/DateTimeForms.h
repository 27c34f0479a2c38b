#pragma once
// The settings' date-time forms, read once for as long as the settings stay
// the same: the patterns DateTimeToStr writes and the layout the readings take.
#include "platform/DateTimeFormat.h"
#include "platform/DateTimeParse.h"

struct TSettingsForms {
    explicit TSettingsForms(const TFormatSettings& ASettings);

    TPattern Date;
    TPattern Time;
    TLayout Parse;
    bool AsciiLayout = true; // every byte of a date-time text in these settings is ASCII
};

// The forms of ASettings, kept per thread. The reference holds until the
// thread asks for other settings' forms: a reading that may reach the clock
// (and a test's clock may format in other settings) copies what it needs.
const TSettingsForms& FormsOf(const TFormatSettings& ASettings);

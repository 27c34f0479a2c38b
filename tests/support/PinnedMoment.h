#pragma once
// Pins the clock to 05.03.2024 14:07:09.123 and the regional settings to the
// home formats for the life of the object, so whole log lines can be compared.
#include "platform/DateTime.h"
#include "platform/RegionalSettings.h"

class TPinnedMoment {
public:
    TPinnedMoment()
    {
        PinFormatSettings(HomeFormatSettings());
        SetClock([] { return EncodeDateTime({2024, 3, 5, 14, 7, 9, 123}); });
    }
    ~TPinnedMoment()
    {
        SetClock({});
        UnpinFormatSettings();
    }
    TPinnedMoment(const TPinnedMoment&) = delete;
    TPinnedMoment& operator=(const TPinnedMoment&) = delete;
};

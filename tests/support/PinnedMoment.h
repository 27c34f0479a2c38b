#pragma once
// Regional settings and the clock pinned for the life of an object, so dates
// and whole log lines read the same on every machine.
#include "platform/DateTime.h"
#include "platform/RegionalSettings.h"

// The home formats (dd.mm.yyyy, hh:nn:ss) in place of the locale's.
class TPinnedSettings {
public:
    TPinnedSettings() { PinFormatSettings(HomeFormatSettings()); }
    ~TPinnedSettings() { UnpinFormatSettings(); }
    TPinnedSettings(const TPinnedSettings&) = delete;
    TPinnedSettings& operator=(const TPinnedSettings&) = delete;
};

// Now is AMoment until the object ends.
class TPinnedClock {
public:
    explicit TPinnedClock(TDateTime AMoment) { SetClock([AMoment] { return AMoment; }); }
    ~TPinnedClock() { SetClock({}); }
    TPinnedClock(const TPinnedClock&) = delete;
    TPinnedClock& operator=(const TPinnedClock&) = delete;
};

// The home formats and 05.03.2024 14:07:09.123.
class TPinnedMoment {
public:
    TPinnedMoment() = default;

private:
    TPinnedSettings FSettings;
    TPinnedClock FClock{EncodeDateTime({2024, 3, 5, 14, 7, 9, 123})};
};

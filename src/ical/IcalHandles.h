#pragma once
// Owners of what libical hands out, so every path frees it once.
#include <libical/ical.h>

#include <cstdlib>
#include <memory>
#include <string>

struct TIcalComponentFree {
    void operator()(icalcomponent* AComponent) const { icalcomponent_free(AComponent); }
};
struct TIcalPropertyFree {
    void operator()(icalproperty* AProperty) const { icalproperty_free(AProperty); }
};
struct TIcalParserFree {
    void operator()(icalparser* AParser) const { icalparser_free(AParser); }
};
struct TIcalZoneFree {
    void operator()(icaltimezone* AZone) const { icaltimezone_free(AZone, 1); }
};

using TIcalComponentPtr = std::unique_ptr<icalcomponent, TIcalComponentFree>;
using TIcalPropertyPtr = std::unique_ptr<icalproperty, TIcalPropertyFree>;
using TIcalParserPtr = std::unique_ptr<icalparser, TIcalParserFree>;
using TIcalZonePtr = std::unique_ptr<icaltimezone, TIcalZoneFree>;

// A text libical made with malloc (the *_r functions), taken over and freed.
inline std::string TakeIcalText(char* AText)
{
    if (!AText) return {};
    std::string result(AText);
    std::free(AText);
    return result;
}

#include "platform/DateTimeForms.h"

#include "platform/ThreadCache.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

std::uint64_t Load64(const char16_t* AText)
{
    std::uint64_t word;
    std::memcpy(&word, AText, sizeof word);
    return word;
}

// The units of two texts of the same size alike. Settings' texts are a few
// characters long: compared four at a time in place, which costs less than a
// call.
[[gnu::always_inline]] inline bool SameUnits(const std::u16string& AText, const std::u16string& BText)
{
    constexpr std::size_t kWord = sizeof(std::uint64_t) / sizeof(char16_t);
    const char16_t* A = AText.data();
    const char16_t* B = BText.data();
    const std::size_t ASize = AText.size();
    if (ASize < kWord) {
        for (std::size_t i = 0; i < ASize; ++i)
            if (A[i] != B[i]) return false;
        return true;
    }
    for (std::size_t at = 0; at + kWord < ASize; at += kWord)
        if (Load64(A + at) != Load64(B + at)) return false;
    return Load64(A + ASize - kWord) == Load64(B + ASize - kWord); // the last word may overlap the one before
}

// The settings the forms were read from, compared by what the forms depend
// on: the cheap parts first, the texts' units last.
struct TFormsKey {
    explicit TFormsKey(const TFormatSettings& ASettings) : Settings(ASettings) {}
    bool operator==(const TFormatSettings& B) const
    {
        const TFormatSettings& A = Settings;
        return A.DateSeparator == B.DateSeparator && A.TimeSeparator == B.TimeSeparator &&
               A.ShortDateFormat.size() == B.ShortDateFormat.size() &&
               A.LongTimeFormat.size() == B.LongTimeFormat.size() && A.TimeAMString.size() == B.TimeAMString.size() &&
               A.TimePMString.size() == B.TimePMString.size() && SameUnits(A.ShortDateFormat, B.ShortDateFormat) &&
               SameUnits(A.LongTimeFormat, B.LongTimeFormat) && SameUnits(A.TimeAMString, B.TimeAMString) &&
               SameUnits(A.TimePMString, B.TimePMString);
    }
    TFormatSettings Settings;
};

struct TSettingsFormsTag;
using TFormsCache = TThreadCache<TSettingsFormsTag, TFormsKey, TSettingsForms>;
// The record in force never changes and never goes, so its address is a sound
// key and spares the comparison of its texts on every date-time call.
struct TInForceFormsTag;
using TInForceFormsCache = TThreadCache<TInForceFormsTag, const TFormatSettings*, TSettingsForms>;

} // namespace

TSettingsForms::TSettingsForms(const TFormatSettings& ASettings)
    : Date(ReadPattern(ASettings.ShortDateFormat, ASettings)), Time(ReadPattern(ASettings.LongTimeFormat, ASettings)),
      Parse(Layout(ASettings)), AsciiLayout(IsAsciiLayout(Parse))
{
}

const TSettingsForms& FormsOf(const TFormatSettings& ASettings)
{
    if (IsSettingsInForce(ASettings))
        return TInForceFormsCache::Get(&ASettings, [](const TFormatSettings* AKey) { return TSettingsForms(*AKey); });
    return TFormsCache::Get(ASettings, [](const TFormatSettings& AKey) { return TSettingsForms(AKey); });
}

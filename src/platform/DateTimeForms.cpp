#include "platform/DateTimeForms.h"

#include "platform/ThreadCache.h"

#include <cstring>

namespace {

bool SameText(const std::u16string& A, const std::u16string& B)
{
    return A.size() == B.size() && std::memcmp(A.data(), B.data(), A.size() * sizeof(char16_t)) == 0;
}

// The settings the forms were read from, compared by what the forms depend on.
struct TFormsKey {
    explicit TFormsKey(const TFormatSettings& ASettings) : Settings(ASettings) {}
    bool operator==(const TFormatSettings& B) const
    {
        const TFormatSettings& A = Settings;
        return A.DateSeparator == B.DateSeparator && A.TimeSeparator == B.TimeSeparator &&
               SameText(A.ShortDateFormat, B.ShortDateFormat) && SameText(A.LongTimeFormat, B.LongTimeFormat) &&
               SameText(A.TimeAMString, B.TimeAMString) && SameText(A.TimePMString, B.TimePMString);
    }
    TFormatSettings Settings;
};

struct TSettingsFormsTag;
using TFormsCache = TThreadCache<TSettingsFormsTag, TFormsKey, TSettingsForms>;

} // namespace

TSettingsForms::TSettingsForms(const TFormatSettings& ASettings)
    : Date(ReadPattern(ASettings.ShortDateFormat, ASettings)), Time(ReadPattern(ASettings.LongTimeFormat, ASettings)),
      Parse(Layout(ASettings)), AsciiLayout(IsAsciiLayout(Parse))
{
}

const TSettingsForms& FormsOf(const TFormatSettings& ASettings)
{
    return TFormsCache::Get(ASettings, [](const TFormatSettings& AKey) { return TSettingsForms(AKey); });
}

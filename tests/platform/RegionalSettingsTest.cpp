#include "platform/RegionalSettings.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale.h>

namespace {

TFormatSettings Settings(std::u16string ADate, char16_t ADateSeparator, std::u16string ATime,
                         char16_t ATimeSeparator, char16_t ADecimal)
{
    TFormatSettings settings;
    settings.ShortDateFormat = ADate;
    settings.DateSeparator = ADateSeparator;
    settings.LongTimeFormat = ATime;
    settings.TimeSeparator = ATimeSeparator;
    settings.DecimalSeparator = ADecimal;
    return settings;
}

bool LocaleInstalled(const char* AName)
{
    locale_t locale = newlocale(LC_ALL_MASK, AName, static_cast<locale_t>(nullptr));
    if (locale) freelocale(locale);
    return locale != nullptr;
}

} // namespace

TEST(RegionalSettings, StrftimeFormatsTranslate)
{
    struct TCase {
        const char* Meaning;
        const char *Date, *Time, *Radix;
        TFormatSettings Expected;
    };
    const TCase cases[] = {
        {"Russian", "%d.%m.%Y", "%H:%M:%S", ",", Settings(u"dd/mm/yyyy", u'.', u"hh:nn:ss", u':', u',')},
        {"US, 12-hour time read as 24-hour", "%m/%d/%Y", "%r", ".",
         Settings(u"mm/dd/yyyy", u'/', u"hh:nn:ss", u':', u'.')},
        {"ISO date", "%F", "%T", ".", Settings(u"yyyy/mm/dd", u'-', u"hh:nn:ss", u':', u'.')},
        {"unpadded day and hour", "%e.%m.%Y", "%k:%M", ",", Settings(u"d/mm/yyyy", u'.', u"h:nn", u':', u',')},
        {"glibc flags", "%-d.%-m.%Y", "%-H.%M.%S", ",", Settings(u"d/m/yyyy", u'.', u"h:nn:ss", u'.', u',')},
        {"half-day mark first", "%Y-%m-%d", "%p %I:%M:%S", ".",
         Settings(u"yyyy/mm/dd", u'-', u"hh:nn:ss", u':', u'.')},
        {"C locale: two-digit year", "%m/%d/%y", "%H:%M:%S", ".",
         Settings(u"dd.mm.yyyy", u'.', u"hh:nn:ss", u':', u'.')},
        {"%D is a two-digit year", "%D", "%T", ".", Settings(u"dd.mm.yyyy", u'.', u"hh:nn:ss", u':', u'.')},
        {"month names", "%a %d %b %Y", "%H:%M:%S", ",", Settings(u"dd.mm.yyyy", u'.', u"hh:nn:ss", u':', u',')},
        {"separators differ", "%Y年%m月%d日", "%H時%M分%S秒", ".",
         Settings(u"dd.mm.yyyy", u'.', u"hh:nn:ss", u':', u'.')},
        {"a field twice", "%d.%m.%d", "%H:%H", ",", Settings(u"dd.mm.yyyy", u'.', u"hh:nn:ss", u':', u',')},
        {"minutes before hours", "%d.%m.%Y", "%M:%H", ",", Settings(u"dd/mm/yyyy", u'.', u"hh:nn:ss", u':', u',')},
        {"empty formats and radix", "", "", "", TFormatSettings{}},
        {"cut-off conversion", "%d.%m.%", "%H:%", "..", TFormatSettings{}},
    };
    for (const TCase& c : cases) EXPECT_EQ(FormatSettingsFromStrftime(c.Date, c.Time, c.Radix), c.Expected) << c.Meaning;
}

TEST(RegionalSettings, CAndPosixLocalesUseTheHomeFormats)
{
    for (const char* name : {"C", "POSIX"}) {
        TFormatSettings expected = HomeFormatSettings();
        expected.DecimalSeparator = u'.'; // the locale's own radix stays
        EXPECT_EQ(ReadLocaleFormatSettings(name), expected) << name;
    }
    EXPECT_EQ(ReadLocaleFormatSettings("xx_NOWHERE.UTF-8"), HomeFormatSettings());
    EXPECT_EQ(HomeFormatSettings().ShortDateFormat, u"dd.mm.yyyy");
    EXPECT_EQ(HomeFormatSettings().LongTimeFormat, u"hh:nn:ss");
}

TEST(RegionalSettings, RussianLocaleWhereInstalled)
{
    if (!LocaleInstalled("ru_RU.UTF-8")) GTEST_SKIP() << "ru_RU.UTF-8 is not installed";
    EXPECT_EQ(ReadLocaleFormatSettings("ru_RU.UTF-8"), Settings(u"dd/mm/yyyy", u'.', u"hh:nn:ss", u':', u','));
}

TEST(RegionalSettings, ReadingALocaleLeavesTheProcessLocaleAlone)
{
    const std::string before = std::setlocale(LC_ALL, nullptr);
    ReadLocaleFormatSettings("C.UTF-8");
    FormatSettings();
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

TEST(RegionalSettings, PinnedSettingsWinUntilUnpinned)
{
    const TFormatSettings& fromLocale = FormatSettings();
    EXPECT_EQ(fromLocale, ReadLocaleFormatSettings(""));

    const TFormatSettings us = Settings(u"mm/dd/yyyy", u'/', u"hh:nn:ss", u':', u'.');
    PinFormatSettings(us);
    const TFormatSettings& pinned = FormatSettings();
    EXPECT_EQ(pinned, us);
    PinFormatSettings(HomeFormatSettings());
    EXPECT_EQ(FormatSettings(), HomeFormatSettings());
    EXPECT_EQ(pinned, us); // an earlier reference does not dangle

    UnpinFormatSettings();
    EXPECT_EQ(&FormatSettings(), &fromLocale);
}

#pragma once
// The locales ./test makes for the tests (zm_make_test_locales in
// scripts/setup.sh). A test that needs one fails when it is missing rather
// than skipping, so a machine without them cannot pass quietly.
#include <gtest/gtest.h>

#include <locale.h>

inline constexpr const char* kRussianLocale = "ru_RU.UTF-8";
inline constexpr const char* kUsLocale = "en_US.UTF-8"; // its own time is 12-hour

inline ::testing::AssertionResult LocaleInstalled(const char* AName)
{
    locale_t locale = newlocale(LC_ALL_MASK, AName, static_cast<locale_t>(nullptr));
    if (!locale)
        return ::testing::AssertionFailure()
               << AName << " is not installed: ./test makes it (zm_make_test_locales in scripts/setup.sh)";
    freelocale(locale);
    return ::testing::AssertionSuccess();
}

/*
 * Checks the formatter that fills %d and %s from a list of typed values, in its wide form and in
 * its ANSI form. Tables pair a format and its values with the expected text or with an
 * EConvertError. The value type TVarRec decides at compile time what may be passed, and Format
 * checks at run time that its kind fits the placeholder.
 */
#include "platform/Format.h"

#include "platform/AnsiText.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

TEST(Format, PlaceholdersTakeTheirValuesInOrder)
{
    struct TCase {
        const char* Meaning;
        const char16_t* Format;
        TParams Params;
        const char16_t* Expected;
    };
    // Values are used from left to right, and a doubled percent sign takes none: "100%% of %d%%"
    // with 3 gives "100% of 3%". Inserted text is not scanned again, so placeholders inside a
    // value come out as they are.
    const TCase cases[] = {
        {"plain text", u"Программа инициализирована", {}, u"Программа инициализирована"},
        {"one string", u"Команда \"%s\"", {u"help"}, u"Команда \"help\""},
        {"integer and string", u"###<NewNode ParentNodeID=%d>%s</NewNode>", {7, u"text"},
         u"###<NewNode ParentNodeID=7>text</NewNode>"},
        {"negative integer", u"%d", {-42}, u"-42"},
        {"percent sign", u"100%% of %d%%", {3}, u"100% of 3%"},
        {"placeholders side by side", u"%s%s%d", {u"a", u"", 0}, u"a0"},
        {"surplus values are ignored", u"%d", {1, 2, u"three"}, u"1"},
        {"upper-case kinds", u"%D %S", {5, u"x"}, u"5 x"},
        {"a value holding placeholders stays as it is", u"[%s]", {u"%d %s %"}, u"[%d %s %]"},
        {"widest integers", u"%d %d", {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::uint64_t>::max()},
         u"-9223372036854775808 18446744073709551615"},
    };
    for (const TCase& c : cases) EXPECT_EQ(Format(c.Format, c.Params), c.Expected) << c.Meaning;
}

TEST(Format, MismatchesRaiseEConvertError)
{
    struct TCase {
        const char* Meaning;
        const char16_t* Format;
        TParams Params;
    };
    // Too few values raise an error, while too many do not. The kind has to fit in both
    // directions: a number is not turned into text for %s.
    const TCase cases[] = {
        {"missing argument", u"%d and %d", {1}},
        {"no arguments at all", u"%s", {}},
        {"string for %d", u"%d", {u"x"}},
        {"integer for %s", u"%s", {1}},
        {"unknown placeholder", u"%x", {1}},
        {"width is not supported", u"%5d", {1}},
        {"unfinished placeholder", u"50%", {}},
    };
    for (const TCase& c : cases) EXPECT_THROW(Format(c.Format, c.Params), EConvertError) << c.Meaning;
    try {
        Format(u"Ошибка %d", {u"x"});
        // Reached only if Format did not throw. FAIL records the failure and returns, so the
        // handler below does not see it.
        FAIL();
    } catch (const EConvertError& AError) {
        EXPECT_NE(std::string(AError.what()).find("Ошибка %d"), std::string::npos) << AError.what();
    }
}

TEST(Format, NarrowFormatIsAnsiText)
{
    // The code page is shared by the whole program, so it is set here and not left to whatever ran
    // before.
    SetAnsiCodePage(kDefaultAnsiCodePage);
    const std::string format = WideToAnsi(u"Команда \"%s\" №%d");
    const std::string result = Format(format, {u"Привет", 3});
    EXPECT_EQ(result, WideToAnsi(u"Команда \"Привет\" №3"));
    // A character that the code page lacks becomes a question mark; it raises no error, unlike a
    // wrong kind of value.
    EXPECT_EQ(Format(std::string_view("%s"), {u"中"}), "?");
    EXPECT_THROW(Format(std::string_view("%d"), {u"x"}), EConvertError);
    try {
        Format(format, {});
        FAIL();
    } catch (const EConvertError& AError) {
        EXPECT_NE(std::string(AError.what()).find("Команда"), std::string::npos) << AError.what(); // UTF-8 message
    }
}

TEST(Format, EveryIntegerTypeMakesAnIntegerValue)
{
    const std::int64_t i64 = -5;
    const std::size_t size = 6;
    const std::uint32_t u32 = 7;
    const short small = -8;
    const unsigned char byte = 9;
    // bool and char count as integers as well, so true prints as 1 and 'A' as its code, 65.
    const TParams params = {i64, size, u32, small, byte, true, 'A'};
    for (const TVarRec& value : params) EXPECT_TRUE(value.IsInteger());
    EXPECT_EQ(Format(u"%d %d %d %d %d %d %d", params), u"-5 6 7 -8 9 1 65");

    const std::u16string owned = u"owned";
    const std::u16string_view view = owned;
    EXPECT_EQ(Format(u"%s %s %s", {owned, view, u"literal"}), u"owned owned literal");
    // Narrow strings and floating-point values must not slip in as integers.
    static_assert(!std::is_convertible_v<const char*, TVarRec>);
    static_assert(!std::is_convertible_v<double, TVarRec>);
}

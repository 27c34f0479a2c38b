#include "platform/AnsiText.h"

#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iconv.h>
#include <optional>
#include <set>

namespace {

// Every test leaves the default code page in force.
class AnsiTextTest : public ::testing::Test {
protected:
    void TearDown() override { SetAnsiCodePage(kDefaultAnsiCodePage); }
};

std::string Bytes(std::initializer_list<unsigned char> ABytes)
{
    return std::string(ABytes.begin(), ABytes.end());
}

// What glibc's own table says a Windows-1251 byte is; nullopt where it has none.
std::optional<char16_t> GlibcCp1251(unsigned char AByte)
{
    iconv_t descriptor = iconv_open("UTF-16LE", "CP1251");
    char in[1] = {static_cast<char>(AByte)};
    char out[4] = {};
    char* inPtr = in;
    char* outPtr = out;
    std::size_t inLeft = 1, outLeft = sizeof out;
    const bool ok = iconv(descriptor, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(descriptor);
    if (!ok) return std::nullopt;
    return static_cast<char16_t>(static_cast<unsigned char>(out[0]) | static_cast<unsigned char>(out[1]) << 8);
}

} // namespace

TEST_F(AnsiTextTest, DefaultCodePageIsWindows1251)
{
    EXPECT_EQ(AnsiCodePageName(), "WINDOWS-1251");
}

TEST_F(AnsiTextTest, RussianTitleIsOneBytePerLetter)
{
    const std::string bytes = Bytes({0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2});
    EXPECT_EQ(WideToAnsi(u"Привет"), bytes);
    EXPECT_EQ(AnsiToWide(bytes), u"Привет");
    // Ё, ё, № and the euro sign sit outside the contiguous block.
    EXPECT_EQ(WideToAnsi(u"Ёё№€ 12"), Bytes({0xA8, 0xB8, 0xB9, 0x88, ' ', '1', '2'}));
    EXPECT_EQ(AnsiToWide(Bytes({0xA8, 0xB8, 0xB9, 0x88})), u"Ёё№€");
}

TEST_F(AnsiTextTest, CharacterOutsideTheCodePageBecomesOneQuestionMark)
{
    EXPECT_EQ(WideToAnsi(u"a中b"), "a?b");
    EXPECT_EQ(WideToAnsi(u"x😀y"), "x?y");              // a surrogate pair is one character
    EXPECT_EQ(WideToAnsi(std::u16string(u"a\xD800" u"b")), "a?b"); // lone high surrogate
    EXPECT_EQ(WideToAnsi(std::u16string(u"\xDC00")), "?");          // lone low surrogate
    EXPECT_EQ(WideToAnsi(std::u16string(u"end\xD83D")), "end?");     // pair cut short at the end
}

TEST_F(AnsiTextTest, AllBytesRoundTripAndAgreeWithTheCLibrary)
{
    std::set<char16_t> seen;
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::u16string wide = AnsiToWide(byte);
        ASSERT_EQ(wide.size(), 1u) << b;
        EXPECT_TRUE(seen.insert(wide[0]).second) << "two bytes give U+" << std::hex << int(wide[0]);
        EXPECT_EQ(WideToAnsi(wide), byte) << b;
        // 0x98 has no character in Windows-1251; it passes through as U+0098.
        if (b == 0x98)
            EXPECT_EQ(wide[0], u'\x98');
        else
            EXPECT_EQ(std::optional<char16_t>(wide[0]), GlibcCp1251(static_cast<unsigned char>(b))) << b;
    }
}

TEST_F(AnsiTextTest, EveryBmpCharacterNarrowsAsTheCLibrarySays)
{
    iconv_t descriptor = iconv_open("CP1251", "UTF-16LE");
    ASSERT_NE(descriptor, reinterpret_cast<iconv_t>(-1));
    for (char32_t code = 1; code <= 0xFFFF; ++code) {
        if (code >= 0xD800 && code <= 0xDFFF) continue;
        const char16_t wide = static_cast<char16_t>(code);
        char in[2] = {static_cast<char>(wide & 0xFF), static_cast<char>(wide >> 8)};
        char out[4] = {};
        char* inPtr = in;
        char* outPtr = out;
        std::size_t inLeft = 2, outLeft = sizeof out;
        const bool known = iconv(descriptor, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1);
        iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
        const std::string expected = code == 0x98 ? "\x98" : known ? std::string(out, 1) : "?";
        ASSERT_EQ(WideToAnsi(std::u16string_view(&wide, 1)), expected) << std::hex << int(code);
    }
    iconv_close(descriptor);
}

// Texts are converted eight units at a time where they are ASCII: a character
// anywhere in a run, at a block's edge or in the tail, converts as it does alone.
TEST_F(AnsiTextTest, EveryPositionConvertsAsTheCharacterAlone)
{
    const std::u16string pieces[] = {u"Я", u"€", u"№", u"中", u"😀", std::u16string(u"\xD800"),
                                     std::u16string(u"\xDC00"), u"\x98", u"\x7F"};
    for (const std::u16string_view background : {u"a", u"ж"}) {
        for (const std::u16string& piece : pieces) {
            for (std::size_t at = 0; at <= 18; ++at) {
                std::u16string text;
                std::string expected;
                for (std::size_t i = 0; i < 18; ++i) {
                    const std::u16string_view unit = i == at ? std::u16string_view(piece) : background;
                    text += unit;
                    expected += WideToAnsi(unit);
                }
                ASSERT_EQ(WideToAnsi(text), expected) << "at " << at;
                if (piece.size() == 1 && (piece[0] < 0xD800 || piece[0] > 0xDFFF) && piece != u"中") {
                    ASSERT_EQ(AnsiToWide(expected), text) << "at " << at;
                }
            }
        }
    }
    // A long text: block after block of every kind.
    std::u16string text;
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        const std::u16string& piece = pieces[i % std::size(pieces)];
        text += piece + u"Щ ok";
        expected += WideToAnsi(piece) + WideToAnsi(u"Щ ok");
    }
    EXPECT_EQ(WideToAnsi(text), expected);
    // A pair cut by the end of the text, and one across a block's edge.
    EXPECT_EQ(WideToAnsi(std::u16string(7, u'a') + u"😀b"), "aaaaaaa?b");
    EXPECT_EQ(WideToAnsi(std::u16string(15, u'a') + u"\xD83D"), std::string(15, 'a') + "?");
}

TEST_F(AnsiTextTest, AppendingKeepsWhatIsThereInEveryCodePage)
{
    for (const char* codePage : {"WINDOWS-1251", "UTF-8", "KOI8-R"}) {
        SetAnsiCodePage(codePage);
        std::string narrow = "head ";
        AppendWideToAnsi(narrow, u"Привет, world");
        EXPECT_EQ(narrow, "head " + WideToAnsi(u"Привет, world")) << codePage;
        AppendWideToAnsi(narrow, u"");
        EXPECT_EQ(narrow, "head " + WideToAnsi(u"Привет, world")) << codePage;
        std::u16string wide = u"head ";
        AppendAnsiToWide(wide, WideToAnsi(u"Привет, world"));
        EXPECT_EQ(wide, u"head Привет, world") << codePage;
    }
}

// A CR or an LF anywhere in a one-line text, in a block or in the tail,
// beside letters that take each way of conversion, becomes a blank; what was
// in the buffer before stays as it was.
TEST_F(AnsiTextTest, OneLineTextsHaveTheirBreaksBlanked)
{
    const std::u16string backgrounds[] = {u"a", u"ж", u"№", u"中"};
    for (const char* codePage : {"WINDOWS-1251", "UTF-8", "KOI8-R"}) {
        SetAnsiCodePage(codePage);
        for (const std::u16string& background : backgrounds) {
            for (const char16_t brk : {u'\r', u'\n'}) {
                for (std::size_t at = 0; at <= 20; ++at) {
                    std::u16string text, blanked;
                    for (std::size_t i = 0; i < 20; ++i) {
                        text += i == at ? std::u16string(1, brk) : background;
                        blanked += i == at ? std::u16string(u" ") : background;
                    }
                    std::string line = "x\r\n";
                    AppendWideToAnsiOneLine(line, text);
                    ASSERT_EQ(line, "x\r\n" + WideToAnsi(blanked)) << codePage << " at " << at;
                }
            }
        }
        std::string line;
        AppendWideToAnsiOneLine(line, u"plain текст");
        EXPECT_EQ(line, WideToAnsi(u"plain текст")) << codePage;
    }
}

TEST_F(AnsiTextTest, Utf8CodePageIsUtf8)
{
    SetAnsiCodePage("UTF-8");
    EXPECT_EQ(AnsiCodePageName(), "UTF-8");
    EXPECT_EQ(WideToAnsi(u"Привет 😀"), "Привет 😀");
    EXPECT_EQ(AnsiToWide("Привет 😀"), u"Привет 😀");
    EXPECT_EQ(AnsiToWide(Bytes({'a', 0xCF, 'b'})), u"a\xFFFD" u"b");
}

TEST_F(AnsiTextTest, OtherCodePagesGoThroughIconv)
{
    SetAnsiCodePage("KOI8-R");
    const std::string bytes = Bytes({0xF0, 0xD2, 0xC9, 0xD7, 0xC5, 0xD4});
    EXPECT_EQ(WideToAnsi(u"Привет"), bytes);
    EXPECT_EQ(AnsiToWide(bytes), u"Привет");
    EXPECT_EQ(WideToAnsi(u"1€2😀3"), "1?2?3");
    EXPECT_EQ(WideToAnsi(std::u16string(u"a\xD800")), "a?");
    EXPECT_EQ(AnsiToWide("plain"), u"plain");
    const std::u16string longText(10000, u'Я');
    EXPECT_EQ(AnsiToWide(WideToAnsi(longText)), longText); // output buffers grow

    // 0xAA is not a byte of Windows-1253: it reads as U+FFFD and the rest survives.
    SetAnsiCodePage("CP1253");
    EXPECT_EQ(AnsiToWide(Bytes({'a', 0xAA, 0xE1, 'b'})), u"a\xFFFDαb");
}

TEST_F(AnsiTextTest, UnknownCodePageThrowsAndKeepsThePreviousOne)
{
    SetAnsiCodePage("UTF-8");
    EXPECT_THROW(SetAnsiCodePage("NO-SUCH-CODEPAGE"), EConvertError);
    EXPECT_EQ(AnsiCodePageName(), "UTF-8");
    // Line-based files need ASCII bytes to stay what they are.
    EXPECT_THROW(SetAnsiCodePage("UTF-16"), EConvertError);
    EXPECT_THROW(SetAnsiCodePage(""), EConvertError);                 // not the locale's set
    EXPECT_THROW(SetAnsiCodePage("CP1252//TRANSLIT"), EConvertError); // '?' stays '?'
    EXPECT_EQ(WideToAnsi(u"Я"), "Я");
}

TEST_F(AnsiTextTest, NameIsKeptAsGivenAndSpellingsOf1251AreBuiltIn)
{
    SetAnsiCodePage("cp1251");
    EXPECT_EQ(AnsiCodePageName(), "cp1251");
    EXPECT_EQ(AnsiToWide(Bytes({0x98})), u"\x98"); // the built-in table, not iconv's
}

TEST(AnsiTextEnvironment, CodePageIsReadFromTheEnvironmentOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process that has read nothing yet
    EXPECT_EXIT(
        {
            setenv(kAnsiCodePageEnv, "KOI8-R", 1);
            const bool koi = AnsiCodePageName() == "KOI8-R" && WideToAnsi(u"П") == "\xF0";
            setenv(kAnsiCodePageEnv, "UTF-8", 1);
            std::exit(koi && AnsiCodePageName() == "KOI8-R" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            setenv(kAnsiCodePageEnv, "NO-SUCH-CODEPAGE", 1);
            std::exit(AnsiCodePageName() == kDefaultAnsiCodePage ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Utf8Text, SurrogatePairsBothWays)
{
    EXPECT_EQ(Utf8ToWide("a😀b"), u"a\xD83D\xDE00" u"b");
    EXPECT_EQ(WideToUtf8(u"a\xD83D\xDE00" u"b"), "a😀b");
    EXPECT_EQ(WideToUtf8(u"\x7F\x80\x7FF\x800\xFFFF"), "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF");
    EXPECT_EQ(Utf8ToWide("\xF4\x8F\xBF\xBF"), u"\xDBFF\xDFFF"); // U+10FFFF
}

TEST(Utf8Text, InvalidSequencesBecomeReplacementCharacters)
{
    struct TCase {
        const char* Meaning;
        std::string Input;
        std::u16string Expected;
    };
    const TCase cases[] = {
        {"stray continuation byte", "a\x80z", u"a\xFFFDz"},
        {"overlong slash", "\xC0\xAF", u"\xFFFD\xFFFD"},
        {"overlong three-byte", "\xE0\x80\xAF", u"\xFFFD\xFFFD\xFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
        {"truncated at the end", "ok\xE2\x82", u"ok\xFFFD"},
        {"truncated before ASCII", "\xE2\x82z", u"\xFFFDz"},
        {"invalid lead byte", "\xFF\xFE", u"\xFFFD\xFFFD"},
    };
    for (const TCase& c : cases) EXPECT_EQ(Utf8ToWide(c.Input), c.Expected) << c.Meaning;
    EXPECT_EQ(WideToUtf8(std::u16string(u"a\xDC00" u"b\xD800")), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

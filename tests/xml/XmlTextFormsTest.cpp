// Typed values in element texts, read and written through the named readers
// and writers: a table for each text form.
#include "XmlTestSupport.h"

#include "platform/DateTime.h"
#include "platform/RegionalSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Each test starts with the home format settings pinned and ends with them unpinned, so a test may
// pin other separators in its body and leave the undoing to TearDown. The reader tables put a raw
// text in a tree through Holding and read it back with the typed readers. The writer tables go the
// other way: Written runs one typed writer on an empty root and hands back the text it left.
class TextForms : public testing::Test {
protected:
    void SetUp() override { PinFormatSettings(HomeFormatSettings()); }
    void TearDown() override { UnpinFormatSettings(); }

    // A node holding one child "v" with the given text.
    TXmlRoot Holding(std::u16string_view AText)
    {
        // The text goes in through SetText and not through a typed writer, so malformed values
        // reach the readers exactly as the table spells them.
        TXmlRoot root = TVelkXmlNode1::Create();
        XmlCheck(root->AddChild(u"v")->SetText(AText));
        return root;
    }
    // The callback must write under the name "v", since that is the child looked up afterwards.
    // The root starts without children, so the writer also has to create it.
    std::string Written(const std::function<HRESULT(TVelkXmlNode1&, WordBool&)>& AWrite)
    {
        TXmlRoot root = TVelkXmlNode1::Create();
        WordBool ok = wbFalse;
        EXPECT_EQ(AWrite(*root, ok), S_OK);
        EXPECT_EQ(ok, wbTrue);
        return Show(root->FindChild(u"v")->Text());
    }
};

// One row type serves the 32-bit, 64-bit and byte tables, hence the 64-bit Value. Where Ok is
// false, Value is a filler and is not compared.
struct TIntCase {
    std::u16string Text;
    bool Ok;
    std::int64_t Value;
};

TEST_F(TextForms, Integer)
{
    // Leading spaces are skipped, but a tab or a trailing space fails. A sign goes before the hex
    // prefix, so -$10 is -16. Hex digits fill the 32-bit pattern, which makes $FFFFFFFF read as
    // -1, while decimal text must fit the signed range: 2147483648 fails. $100000000 needs 33 bits
    // and fails too.
    const TIntCase cases[] = {
        {u"12", true, 12},         {u" 12", true, 12},        {u"   -7", true, -7},     {u"+7", true, 7},
        {u"007", true, 7},         {u"$1F", true, 31},        {u"x1f", true, 31},       {u"X1F", true, 31},
        {u"0x1F", true, 31},       {u"0X1f", true, 31},       {u"-$10", true, -16},     {u"$FFFFFFFF", true, -1},
        {u"2147483647", true, INT32_MAX}, {u"-2147483648", true, INT32_MIN},
        {u"2147483648", false, 0}, {u"-2147483649", false, 0}, {u"$100000000", false, 0},
        {u"12x", false, 0},        {u"12 ", false, 0},        {u"\t12", false, 0},      {u"", false, 0},
        {u" ", false, 0},          {u"-", false, 0},          {u"$", false, 0},         {u"0x", false, 0},
        {u"1.5", false, 0},        {u"1e3", false, 0},        {u"１２", false, 0},      {u"- 1", false, 0},
    };
    for (const TIntCase& c : cases) {
        TXmlRoot root = Holding(c.Text);
        // Both variables start from the same 99, so the closing comparison also holds the two
        // readers to the same treatment of the value when the text is refused.
        std::int32_t value = 99, longValue = 99;
        WordBool ok = wbFalse, longOk = wbFalse;
        EXPECT_EQ(root->ReadInteger(u"v", value, ok), S_OK);
        EXPECT_EQ(root->ReadLongInt(u"v", longValue, longOk), S_OK);
        EXPECT_EQ(ok != 0, c.Ok) << Show(c.Text);
        EXPECT_EQ(longOk, ok);
        if (c.Ok) {
            EXPECT_EQ(value, c.Value) << Show(c.Text);
        }
        EXPECT_EQ(longValue, value);
    }
}

TEST_F(TextForms, LargeInteger)
{
    // The 32-bit rules carried over to 64 bits: sixteen F digits give -1, and 0x10000000000000000,
    // which is 2 to the power 64, no longer fits. An exponent is refused even where the result
    // would be whole, as in 5e9.
    const TIntCase cases[] = {
        {u"5000000000", true, 5000000000},
        {u"9223372036854775807", true, INT64_MAX},
        {u"-9223372036854775808", true, INT64_MIN},
        {u"9223372036854775808", false, 0},
        {u"99999999999999999999", false, 0},
        {u"$FFFFFFFFFFFFFFFF", true, -1},
        {u"0x10000000000000000", false, 0},
        {u" -$1F", true, -31},
        {u"5e9", false, 0},
    };
    for (const TIntCase& c : cases) {
        TXmlRoot root = Holding(c.Text);
        std::int64_t large = 99, int64 = 99;
        WordBool ok = wbFalse, ok64 = wbFalse;
        XmlCheck(root->ReadLargeInt(u"v", large, ok));
        XmlCheck(root->ReadInt64(u"v", int64, ok64));
        EXPECT_EQ(ok != 0, c.Ok) << Show(c.Text);
        EXPECT_EQ(ok64, ok);
        if (c.Ok) {
            EXPECT_EQ(large, c.Value) << Show(c.Text);
        }
        EXPECT_EQ(int64, large);
    }
}

TEST_F(TextForms, Byte)
{
    // A number outside 0..255 is not a failure: the low eight bits are kept. 300 is 256 + 44 and
    // gives 44, $1FF is 511 and gives 255, and -1 gives 255.
    const TIntCase cases[] = {
        {u"300", true, 44}, {u"255", true, 255}, {u"-1", true, 255}, {u"$1FF", true, 255},
        {u"0", true, 0},    {u"abc", false, 0},  {u"", false, 0},
    };
    for (const TIntCase& c : cases) {
        std::uint8_t value = 7;
        WordBool ok = wbFalse;
        // The temporary root lives until the end of the full expression, so the tree is still
        // there while the reader works on it.
        XmlCheck(Holding(c.Text)->ReadByte(u"v", value, ok));
        EXPECT_EQ(ok != 0, c.Ok) << Show(c.Text);
        if (c.Ok) {
            EXPECT_EQ(value, c.Value) << Show(c.Text);
        }
    }
}

TEST_F(TextForms, Boolean)
{
    // Only the exact text True, with that case and no space around it, reads as wbTrue. The other
    // rows read as wbFalse and still report success, so ok says nothing about whether the text was
    // a proper flag.
    const struct {
        std::u16string Text;
        WordBool Value;
    } cases[] = {{u"True", wbTrue}, {u"true", wbFalse}, {u"TRUE", wbFalse}, {u"False", wbFalse},
                 {u"", wbFalse},    {u"1", wbFalse},    {u" True", wbFalse}};
    for (const auto& c : cases) {
        // Starting from 5 makes the wbFalse rows fail if the reader were to leave the value alone.
        WordBool value = 5, ok = wbFalse;
        XmlCheck(Holding(c.Text)->ReadBoolean(u"v", value, ok));
        EXPECT_EQ(ok, wbTrue) << Show(c.Text);
        EXPECT_EQ(value, c.Value) << Show(c.Text);
    }
}

TEST_F(TextForms, WritersGiveDecimalAndFlagTexts)
{
    EXPECT_EQ(Written([](TVelkXmlNode1& N, WordBool& ok) { return N.WriteInteger(u"v", -42, ok); }), "-42");
    EXPECT_EQ(Written([](TVelkXmlNode1& N, WordBool& ok) { return N.WriteLongInt(u"v", INT32_MIN, ok); }), "-2147483648");
    EXPECT_EQ(Written([](TVelkXmlNode1& N, WordBool& ok) { return N.WriteLargeInt(u"v", 5000000000, ok); }), "5000000000");
    EXPECT_EQ(Written([](TVelkXmlNode1& N, WordBool& ok) { return N.WriteInt64(u"v", INT64_MIN, ok); }), "-9223372036854775808");
    EXPECT_EQ(Written([](TVelkXmlNode1& N, WordBool& ok) { return N.WriteByte(u"v", 255, ok); }), "255");
    EXPECT_EQ(Written([](TVelkXmlNode1& N, WordBool& ok) { return N.WriteBoolean(u"v", wbTrue, ok); }), "True");
    EXPECT_EQ(Written([](TVelkXmlNode1& N, WordBool& ok) { return N.WriteBoolean(u"v", 1, ok); }), "True");
    EXPECT_EQ(Written([](TVelkXmlNode1& N, WordBool& ok) { return N.WriteBoolean(u"v", wbFalse, ok); }), "False");
    // The angle brackets stay raw in the node's text; they are encoded when the tree is turned
    // into XML.
    EXPECT_EQ(Written([](TVelkXmlNode1& N, WordBool& ok) { return N.WriteString(u"v", u"a <b>", ok); }), "a <b>");
}

TEST_F(TextForms, StringsReadUnchanged)
{
    std::u16string text, viaText;
    WordBool ok = wbFalse, okText = wbFalse;
    // Outer spaces, the line break and the four characters of &lt; must all survive: these readers
    // neither trim nor decode.
    TXmlRoot root = Holding(u"  Текст &lt; \r\n");
    XmlCheck(root->ReadString(u"v", text, ok));
    XmlCheck(root->ReadText(u"v", viaText, okText));
    EXPECT_EQ(ok, wbTrue);
    EXPECT_EQ(okText, wbTrue);
    EXPECT_EQ(Show(text), Show(u"  Текст &lt; \r\n"));
    EXPECT_EQ(viaText, text);
}

TEST_F(TextForms, FloatWritten)
{
    // Values are rounded to fifteen significant digits and trailing zeros are dropped, so 0.1 +
    // 0.2 gives 0.3. Plain notation holds up to fifteen integer digits: 999999999999999 stays
    // plain and 1e15 turns into 1E15. On the small side 0.00001 is still plain and 0.000001
    // becomes 1E-6. Negative zero loses its sign.
    const struct {
        double Value;
        const char* Text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.0, "1"},
        {0.5, "0.5"},
        {-2.25, "-2.25"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {45000.5, "45000.5"},
        {123456.789, "123456.789"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1E15"},
        {123456789012345678.0, "1.23456789012346E17"},
        {0.00001, "0.00001"},
        {0.000012345, "0.000012345"},
        {0.000001, "1E-6"},
        {-1.5e-7, "-1.5E-7"},
        {1e300, "1E300"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
        {std::nan(""), "NAN"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Written([&](TVelkXmlNode1& N, WordBool& ok) { return N.WriteFloat(u"v", c.Value, ok); }), c.Text);
        EXPECT_EQ(Show(XmlFromFloat(c.Value)), c.Text);
    }
}

TEST_F(TextForms, FloatWrittenWithPointUnderCommaLocale)
{
    TFormatSettings comma = HomeFormatSettings();
    comma.DecimalSeparator = u',';
    // Takes the place of the settings pinned by SetUp. The written text must keep its point, so
    // that stored XML does not depend on regional settings.
    PinFormatSettings(comma);
    EXPECT_EQ(Written([](TVelkXmlNode1& N, WordBool& ok) { return N.WriteFloat(u"v", 1.5, ok); }), "1.5");
}

TEST_F(TextForms, FloatRead)
{
    TFormatSettings comma = HomeFormatSettings();
    comma.DecimalSeparator = u',';
    // A point is accepted under either separator, a comma only when it is the pinned one, and the
    // two cannot be mixed, as 1,5.2 shows. Too small a number succeeds as 0 (1e-400), while too
    // large a one fails (1e400).
    const struct {
        std::u16string Text;
        char16_t Separator;
        bool Ok;
        double Value;
    } cases[] = {
        {u"1.5", u'.', true, 1.5},        {u"1.5", u',', true, 1.5},       {u"1,5", u',', true, 1.5},
        {u"1,5", u'.', false, 0},         {u"  -2.5e3", u'.', true, -2500}, {u"+.5", u'.', true, 0.5},
        {u"5.", u'.', true, 5},           {u"1E-2", u'.', true, 0.01},     {u"7", u'.', true, 7},
        {u"1e-400", u'.', true, 0},       {u"0.0000e-999999", u'.', true, 0},
        {u"1e400", u'.', false, 0},       {u"1e", u'.', false, 0},         {u"e5", u'.', false, 0},
        {u".", u'.', false, 0},           {u"", u'.', false, 0},           {u"1.2.3", u'.', false, 0},
        {u"1,5.2", u',', false, 0},       {u"1.5 ", u'.', false, 0},       {u"inf", u'.', false, 0},
        {u"NAN", u'.', false, 0},         {u"0x10", u'.', false, 0},       {u"1 000", u'.', false, 0},
    };
    for (const auto& c : cases) {
        comma.DecimalSeparator = c.Separator;
        // The separator differs from row to row, so the settings are pinned again before each
        // read.
        PinFormatSettings(comma);
        double value = 99;
        WordBool ok = wbFalse;
        XmlCheck(Holding(c.Text)->ReadFloat(u"v", value, ok));
        EXPECT_EQ(ok != 0, c.Ok) << Show(c.Text) << " with " << char(c.Separator);
        // The comparison is exact: 1E-2 has to give the very double that the literal 0.01 gives.
        EXPECT_EQ(value, c.Ok ? c.Value : 0.0) << Show(c.Text) << ": a present child always sets the value";
    }
}

TEST_F(TextForms, FloatRoundTripsAtFifteenDigits)
{
    for (double value : {3.141592653589793, -1e-7, 6.02214076e23, 45000.999988426, 1e15 - 1}) {
        TXmlRoot root = TVelkXmlNode1::Create();
        WordBool ok = wbFalse;
        XmlCheck(root->WriteFloat(u"v", value, ok));
        double back = 0;
        XmlCheck(root->ReadFloat(u"v", back, ok));
        EXPECT_EQ(ok, wbTrue);
        // Rounding to fifteen significant digits shifts a value by at most 5e-15 of its size, the
        // worst case being a leading digit of 1, so a relative bound of 1e-14 leaves room for it.
        EXPECT_NEAR(back, value, std::abs(value) * 1e-14) << value;
    }
}

TEST_F(TextForms, DateTimeWrittenAsSerialNumberReadsBack)
{
    const double when = EncodeDate(2026, 12, 14) + EncodeTime(10, 30, 0, 0);
    TXmlRoot root = TVelkXmlNode1::Create();
    WordBool ok = wbFalse;
    XmlCheck(root->WriteDateTime(u"DateTimeEnd", when, ok));
    // A date has no text form of its own when written: it is the same text as for a plain float,
    // with days before the point and the time as a fraction of a day. 10:30 is 10.5 / 24 = 0.4375.
    EXPECT_EQ(Show(root->FindChild(u"DateTimeEnd")->Text()), Show(XmlFromFloat(when)));
    double back = 0;
    XmlCheck(root->ReadDateTime(u"DateTimeEnd", back, ok));
    EXPECT_EQ(ok, wbTrue);
    // The bound is in days: 1e-9 of a day is under a tenth of a millisecond.
    EXPECT_NEAR(back, when, 1e-9);
}

TEST_F(TextForms, DateTimeRead)
{
    const double date = EncodeDate(2026, 12, 14);
    // The reader takes a serial number with either separator as well as a regional date, with or
    // without a time. A day missing from the calendar, such as 31 February, is refused and not
    // moved into March.
    const struct {
        std::u16string Text;
        bool Ok;
        double Value;
    } cases[] = {
        {u"45000.5", true, 45000.5},
        {u"45000,5", true, 45000.5},
        {u"-1.25", true, -1.25},
        {u"14.12.2026 10:30:00", true, date + 10.5 / 24},
        {u"14.12.2026", true, date},
        {u"31.02.2026", false, 0},
        {u"tomorrow", false, 0},
        {u"", false, 0},
    };
    TFormatSettings comma = HomeFormatSettings();
    comma.DecimalSeparator = u',';
    PinFormatSettings(comma);
    for (const auto& c : cases) {
        double value = 7;
        WordBool ok = wbFalse;
        XmlCheck(Holding(c.Text)->ReadDateTime(u"v", value, ok));
        EXPECT_EQ(ok != 0, c.Ok) << Show(c.Text);
        // Unlike ReadFloat, which sets 0 on a bad text, this reader must keep the caller's 7.
        EXPECT_NEAR(value, c.Ok ? c.Value : 7.0, 1e-9) << Show(c.Text) << ": a failed read leaves the value";
    }
}

} // namespace

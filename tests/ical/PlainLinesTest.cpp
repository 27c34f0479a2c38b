// The short cut for plain lines gives, wherever it answers, exactly what
// libical writes and reads, and it answers for the side file's usual lines.
#include "ical/PlainLines.h"

#include "ical/ContentLines.h"
#include "ical/IcalParsing.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Values near every rule: blanks, escapes, separators, control bytes,
// UTF-8, the fold width.
std::vector<std::string> TrickyValues()
{
    std::vector<std::string> values = {"plain", "Задача номер 1", "a,b", "a;b", "a:b", "a\\b", "a\\nb", "a\"b",
                                       "a\nb", "tab\there", "trail ", " lead", "a  b", "^", "x=y", "🥛", "\x7F",
                                       "3bd0c448-f830-4b8c-a816-bc48a3386702", "20261214T072111", ""};
    // iCalendar folds after 75 octets. With X-ZM-RECORD-TITLE and its colon, 18 characters, a
    // value of 57 just fills the line, so these lengths lie on both sides of the limit.
    for (std::size_t length = 50; length < 80; ++length) {
        values.push_back(std::string(length, 'x'));
        // A blank just before the last character passes through the fold position as the length
        // grows; a fold itself is a line break followed by a blank.
        values.push_back(std::string(length - 1, 'x') + " y");
    }
    return values;
}

// Random values over an alphabet of what matters to libical.
std::vector<std::string> RandomValues()
{
    // Multi-byte characters are single pieces, so each value stays valid UTF-8 while a fold
    // position can still fall inside one.
    const std::vector<std::string> pieces = {"a", "Z", "0", " ", ",", ";", ":", "\\", "\"", "\t", "\n", "\r",
                                             "=", "Щ", "🥛", "x", "-", "'", "^", "\x01"};
    // The seed is fixed and the standard defines this generator's output, so each call gives the
    // same list and a failure can be repeated.
    std::mt19937 random(20261218);
    std::vector<std::string> values;
    for (int i = 0; i < 3000; ++i) {
        std::string value;
        // The length counts pieces, not bytes: 89 four-byte pieces make 356 bytes, enough for
        // several folds.
        const int length = static_cast<int>(random() % 90);
        for (int j = 0; j < length; ++j) value += pieces[random() % pieces.size()];
        values.push_back(value);
    }
    return values;
}

std::vector<std::string> AllValues()
{
    std::vector<std::string> values = TrickyValues();
    const std::vector<std::string> random = RandomValues();
    values.insert(values.end(), random.begin(), random.end());
    return values;
}

// Names from 3 to 35 characters shift where the same value meets the line limit.
const std::vector<std::string> kNames = {"X-ZM-RECORD-TITLE", "X-ZM-ETAG", "X-A", "X-ZM-RECORD-DESCRIPTION-LONGER-NAME"};

// An empty result means the short cut declined, and that is skipped here. Declining everything
// would pass as well, which is why the last test demands an answer for the usual lines.
TEST(PlainLines, WriteAsLibicalWrites)
{
    for (const std::string& value : AllValues()) {
        for (const std::string& name : kNames) {
            if (const auto plain = PlainPropertyLine(name, value, TPlainKind::XText)) {
                EXPECT_EQ(*plain, XPropertyLineByLibical(name, value)) << "X value [" << value << "]";
            }
        }
        if (const auto plain = PlainPropertyLine("UID", value, TPlainKind::Text)) {
            EXPECT_EQ(*plain, UidLineByLibical(value)) << "UID [" << value << "]";
        }
    }
}

TEST(PlainLines, ReadAsLibicalReads)
{
    for (const std::string& value : AllValues()) {
        for (const std::string& name : kNames) {
            // The value goes in raw, without escaping, so the reader also meets bare line breaks
            // and stray backslashes.
            const std::string line = name + ":" + value;
            if (const auto plain = PlainPropertyValue(line, name, TPlainKind::XText)) {
                EXPECT_EQ(*plain, XPropertyValueByLibical(line)) << "line [" << line << "]";
            }
        }
        const std::string uid = "UID:" + value;
        if (const auto plain = PlainPropertyValue(uid, "UID", TPlainKind::Text)) {
            EXPECT_EQ(*plain, UidOfLineByLibical(uid)) << "line [" << uid << "]";
        }
    }
}

// Unlike the two tests above, folding has no way to decline, so the results must agree for each
// line.
TEST(PlainLines, FoldAsLibicalFolds)
{
    std::vector<std::string> lines;
    for (const std::string& value : TrickyValues()) lines.push_back("X-ZM-RECORD-TITLE:" + value);
    for (const std::string& value : RandomValues()) lines.push_back("SUMMARY;LANGUAGE=ru:" + value);
    // These cover a line without a colon, one with an empty name, and one whose value has
    // separators of its own.
    lines.insert(lines.end(), {"NOCOLON", ":startswithcolon", "RRULE:FREQ=WEEKLY;BYDAY=MO,WE"});
    for (const std::string& line : lines) {
        std::string byLibical;
        AppendFoldedLineByLibical(byLibical, line);
        std::string folded;
        AppendFoldedLine(folded, line);
        EXPECT_EQ(folded, byLibical) << "line [" << line << "]";
    }
}

TEST(PlainLines, TheSideFilesUsualLinesTakeTheShortCut)
{
    EXPECT_EQ(PlainPropertyLine("UID", "3bd0c448-f830-4b8c-a816-bc48a3386702", TPlainKind::Text),
              "UID:3bd0c448-f830-4b8c-a816-bc48a3386702");
    EXPECT_EQ(PlainPropertyLine("X-ZM-RECORD-TITLE", "Задача номер 1", TPlainKind::XText),
              "X-ZM-RECORD-TITLE:Задача номер 1");
    EXPECT_EQ(PlainPropertyValue("X-ZM-RECORD-START:20261214T072111", "X-ZM-RECORD-START", TPlainKind::XText),
              "20261214T072111");
    EXPECT_TRUE(FoldsAsItStands("X-ZM-RECORD-NAME:n1"));
    // What libical changes or folds is left to it.
    EXPECT_FALSE(PlainPropertyLine("UID", "a,b", TPlainKind::Text));
    // Property names ignore case in iCalendar, but the short cut wants the exact spelling and
    // leaves other forms to libical.
    EXPECT_FALSE(PlainPropertyValue("x-zm-etag:1", "X-ZM-ETAG", TPlainKind::XText));
    // The name and colon put the line four characters over the limit.
    EXPECT_FALSE(FoldsAsItStands("X-A:" + std::string(kLongestUnfolded, 'x')));
}

} // namespace

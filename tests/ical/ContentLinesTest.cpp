// Content lines through libical: unfolding and folding keep every byte of a
// line, whatever it holds.
#include "ical/ContentLines.h"

#include "IcalTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Folds content lines with AppendFoldedLine, checks each physical line, and expects
// UnfoldContentLines to give the original back. The table supplies lines with escapes, quoted
// parameters and multi-byte text. Separate tests unfold mixed line ends and arbitrary bytes, and
// check how a line's name is found.
struct TFoldCase {
    const char* Meaning;
    std::string Line;
};

class FoldRoundTrip : public testing::TestWithParam<TFoldCase> {};

TEST_P(FoldRoundTrip, FoldedTextUnfoldsToTheSameLine)
{
    std::string folded;
    AppendFoldedLine(folded, GetParam().Line);
    std::size_t start = 0;
    for (std::size_t end; (end = folded.find("\r\n", start)) != std::string::npos; start = end + 2) {
        EXPECT_LE(end - start, 75u) << "a folded line is longer than 75 octets";
        // The blank that opens a continuation counts towards the 75 octets but is not content, so
        // the character check starts one byte later.
        const std::size_t first = start == 0 ? 0 : start + 1; // after the continuation's blank
        if (first < end) {
            // UTF-8 continuation bytes have the form 10xxxxxx. "Щ" is D0 A9, and A9 & C0 gives 80,
            // so a line starting with its second byte fails.
            EXPECT_NE(static_cast<unsigned char>(folded[first]) & 0xC0, 0x80) << "cut inside a character";
        }
    }
    EXPECT_EQ(start, folded.size()) << "the text ends with CR LF";
    EXPECT_EQ(UnfoldContentLines(folded), TContentLines{GetParam().Line});
}

const std::string kLong = "DESCRIPTION:" + std::string(300, 'x');
const std::string kLongCyrillic = "SUMMARY:" + [] {
    std::string text;
    // 8 + 60 * 2 = 128 octets, so the line must fold. After "SUMMARY:" 67 octets remain, which is
    // 33 letters and half of the next: a cut at exactly 75 would split one.
    for (int i = 0; i < 60; ++i) text += "Щ";
    return text;
}();

INSTANTIATE_TEST_SUITE_P(
    Lines, FoldRoundTrip,
    testing::Values(TFoldCase{"short", "SUMMARY:Buy milk"},
                    TFoldCase{"escapes and commas stay as written", "SUMMARY:Buy milk\\, eggs\\; bread\\nnext \\\\ a,b;c"},
                    TFoldCase{"recurrence in any order", "RRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=MO,WE"},
                    TFoldCase{"quoted parameter with a colon", "ATTENDEE;CN=\"Doe, John\";DELEGATED-FROM=\"mailto:a@b.c\":mailto:j@x.y"},
                    TFoldCase{"long ASCII", kLong},
                    TFoldCase{"long Cyrillic, never cut inside a character", kLongCyrillic},
                    TFoldCase{"emoji", "SUMMARY:Milk 🥛🥛🥛🥛🥛🥛🥛🥛🥛🥛🥛🥛🥛🥛🥛🥛🥛🥛🥛🥛🥛🥛🥛🥛🥛"},
                    TFoldCase{"empty value", "X-EMPTY:"}),
    [](const testing::TestParamInfo<TFoldCase>& AInfo) { return RowName(AInfo.param.Meaning); });

TEST(UnfoldContentLines, JoinsContinuationsOfEveryLineEndAndSkipsWhatIsNoLine)
{
    // The literal is split after the byte order mark because the B and E of BEGIN would be read as
    // more hex digits. Only one blank is removed per continuation, so the second one before "b"
    // stays.
    const std::string text = "\xEF\xBB\xBF" "BEGIN:VTODO\r\nSUMMARY:a\r\n  b\r\n\tc\r\n\r\nDESCRIPTION:x\n y\nEND:VTODO";
    EXPECT_EQ(UnfoldContentLines(text), (TContentLines{"BEGIN:VTODO", "SUMMARY:a bc", "DESCRIPTION:xy", "END:VTODO"}));
}

TEST(UnfoldContentLines, AnyBytesGiveLinesWithoutNul)
{
    std::string bytes;
    // 7919 is odd, so each run of 256 steps gives every byte value once, NUL, CR and LF included.
    for (int i = 0; i < 4096; ++i) bytes.push_back(static_cast<char>((i * 7919) % 256));
    for (const std::string& line : UnfoldContentLines(bytes)) EXPECT_EQ(line.find('\0'), std::string::npos);
    EXPECT_TRUE(UnfoldContentLines("").empty());
}

TEST(LineName, IsWhatStandsBeforeParametersOrValue)
{
    EXPECT_EQ(LineName("DTSTART;TZID=Europe/Berlin:20240102T090000"), "DTSTART");
    // The name keeps its case, while HasName ignores case but needs the whole name.
    EXPECT_EQ(LineName("summary:x;y"), "summary");
    EXPECT_TRUE(HasName("summary:x", "SUMMARY"));
    EXPECT_FALSE(HasName("SUMMARYX:x", "SUMMARY"));
}

} // namespace

/*
 * Runs one table of formats and arguments through both the narrow and the wide form of
 * FormatOrRaw. Each row states the text expected and how many errors the guard swallows, so a
 * failed format must give back the raw message and still be reported once.
 */
#include "log/FormatOrRaw.h"

#include "SwallowedErrors.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

namespace {

// Narrow formats are ASCII here, so the code page does not matter.
struct TFormatCase {
    const char* Name;
    const char* Format;
    TParams Params;
    bool FormatStepRaises;
    const char* Text;      // what the document writes
    std::size_t Swallowed; // errors the guard reports
};

class FormatOrRaw : public ::testing::TestWithParam<TFormatCase> {};

TEST_P(FormatOrRaw, WritesTheFormattedTextOrTheMessageAsItCame)
{
    const TFormatCase& row = GetParam();
    // Stands for the step that supplies the format. Throwing here shows that a failure before any
    // formatting also falls back to the raw text.
    auto format = [&]() -> std::string {
        if (row.FormatStepRaises) throw std::bad_alloc();
        return row.Format;
    };
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide" : "narrow");
        // Made anew in each pass, so the narrow pass's errors do not count in the wide one.
        const TSwallowedErrors errors;
        std::string text;
        if (wide) {
            const std::u16string raw = AnsiToWide(row.Format);
            std::u16string store;
            // The leading :: reaches the function, because the fixture class of the same name
            // hides it here.
            text = WideToAnsi(::FormatOrRaw(format, std::u16string_view(raw), row.Params, store));
        } else {
            std::string store;
            text = ::FormatOrRaw(format, std::string_view(row.Format), row.Params, store);
        }
        EXPECT_EQ(text, row.Text);
        EXPECT_EQ(errors.Seen().size(), row.Swallowed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatOrRaw,
    ::testing::Values(TFormatCase{"fits", "%d of %s", {3, u"5"}, false, "3 of 5", 0},
                      TFormatCase{"missing argument", "%d of %s", {3}, false, "%d of %s", 1},
                      TFormatCase{"argument of the other kind", "%d", {u"x"}, false, "%d", 1},
                      TFormatCase{"format step fails", "%d", {3}, true, "%d", 1}),
    [](const ::testing::TestParamInfo<TFormatCase>& AInfo) {
        // Test names may not contain blanks, so "missing argument" becomes "missing_argument".
        std::string name = AInfo.param.Name;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

} // namespace

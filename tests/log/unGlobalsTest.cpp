/*
 * Pins the log's fixed vocabulary: tables of codes, names and labels read as wide or narrow text,
 * and conversions between enumeration members and bit flags. The tables are checked for width and
 * for entries that are easily mistyped. The conversions are checked both ways, with values that
 * match no member. Narrow Russian text depends on the ANSI code page, so the test comparing it
 * sets that page first.
 */
#include "log/unGlobals.h"

#include <gtest/gtest.h>

namespace {

TEST(LogVocabulary, GroupCodesHaveThreeLettersExceptDataBase)
{
    for (std::size_t group = 0; group < LogGroupMessageCount; ++group) {
        const std::size_t expected = group == lgDataBase ? 2 : 3;
        EXPECT_EQ(LogGroupCodes.Wide(group).size(), expected) << "group " << group;
    }
    EXPECT_EQ(LogGroupCodes.Ansi(lgDataBase), "DB");
    EXPECT_EQ(LogGroupCodes.Ansi(lgGeneral), "Gen");
}

TEST(LogVocabulary, EnglishNamesAreFixedWidth)
{
    // The width counts the padding: " warn  " is 1 + 4 + 2 = 7, and " equipment" is 1 + 9 = 10.
    for (std::size_t type = 0; type < LogTypeMessageCount; ++type)
        EXPECT_EQ(LogTypeNamesEng.Wide(type).size(), 7u) << "type " << type;
    for (std::size_t group = 0; group < LogGroupMessageCount; ++group)
        EXPECT_EQ(LogGroupNamesEng.Wide(group).size(), 10u) << "group " << group;
    EXPECT_EQ(LogGroupNamesEng.Ansi(lgEquipment), " equipment");
    EXPECT_EQ(LogGroupNamesEng.Ansi(lgAlgorithm), " algorithm");
}

TEST(LogVocabulary, TextsThatAreEasyToGetWrong)
{
    EXPECT_EQ(LogGroupNamesRus.Wide(lgNone), u"все");
    EXPECT_EQ(LogTypeNamesEng.Ansi(ltWarning), " warn  ");
    EXPECT_EQ(LogTypeFileLabels.Ansi(ltWarning), " WARNING ");
    EXPECT_EQ(LogTypeFileLabels.Ansi(ltNone), " ");
    EXPECT_EQ(LogTypeCodes.Ansi(ltError), "E");
    // Month and weekday indexes start at 1, and the week starts on Sunday.
    EXPECT_EQ(MonthNamesEng.Ansi(1), "January");
    EXPECT_EQ(WeekDayNamesEng.Ansi(1), "Sunday");
    EXPECT_EQ(SideCodes.Ansi(2), "PD");
}

TEST(LogVocabulary, NarrowTextsAreInTheAnsiCodePage)
{
    SetAnsiCodePage("WINDOWS-1251");
    EXPECT_EQ(LogGroupNamesRus.Ansi(lgNone), "\xE2\xF1\xE5"); // все
    EXPECT_EQ(YesNoNames.Ansi(1), "\xE4\xE0");                // да
}

TEST(LogVocabulary, IndexOutsideATableReadsEmpty)
{
    EXPECT_TRUE(LogGroupCodes.Wide(LogGroupMessageCount).empty());
    EXPECT_TRUE(LogTypeCodes.Ansi(200).empty());
    EXPECT_TRUE(SwitchNames.Wide(static_cast<std::size_t>(-1)).empty());
}

TEST(LogVocabulary, WindowImagesByType)
{
    EXPECT_EQ(LogTypeImage(ltNone), 2);
    EXPECT_EQ(LogTypeImage(ltError), 4);
    EXPECT_EQ(LogTypeImage(ltWarning), 3);
    EXPECT_EQ(LogTypeImage(ltInformation), NoImage);
    EXPECT_EQ(LogTypeImage(static_cast<TLogTypeMessage>(9)), NoImage);
}

TEST(LogVocabulary, GroupFlagsRoundTrip)
{
    for (std::size_t i = 0; i < LogGroupMessageCount; ++i) {
        const auto group = static_cast<TLogGroupMessage>(i);
        // Member 0 has no bit and member i has bit i - 1, so lgUser, member 9, gives 1 << 8 = 256.
        EXPECT_EQ(LogGroupToFlag(group), i == 0 ? 0 : 1 << (i - 1));
        EXPECT_EQ(LogGroupFromFlag(LogGroupToFlag(group)), group);
    }
    EXPECT_EQ(LogGroupToFlag(lgUser), 256);
}

TEST(LogVocabulary, TypeAndMarkFlagsRoundTrip)
{
    for (std::size_t i = 0; i < LogTypeMessageCount; ++i) {
        const auto type = static_cast<TLogTypeMessage>(i);
        EXPECT_EQ(LogTypeFromFlag(LogTypeToFlag(type)), type);
    }
    EXPECT_EQ(LogTypeToFlag(ltInformation), 4);

    // Marks do not follow the shift rule: marks 1 and 2 have 16 and 32, marks 3 to 5 have 1, 2 and
    // 4. The array is indexed by mark and needs LogMarkCount entries.
    const std::int32_t markFlags[] = {0, 16, 32, 1, 2, 4};
    for (TLogMark mark = 0; mark < LogMarkCount; ++mark) {
        EXPECT_EQ(LogMarkToFlag(mark), markFlags[mark]);
        EXPECT_EQ(LogMarkFromFlag(markFlags[mark]), mark);
    }
}

TEST(LogVocabulary, UnknownFlagsHaveNoMember)
{
    // 3 combines two bits and 512 is one bit past the last group, 256.
    for (std::int32_t flag : {3, 512, -1, 0x7FFFFFFF}) EXPECT_FALSE(LogGroupFromFlag(flag)) << flag;
    for (std::int32_t flag : {3, 8, -1}) EXPECT_FALSE(LogTypeFromFlag(flag)) << flag;
    for (std::int32_t flag : {8, 64, 3}) EXPECT_FALSE(LogMarkFromFlag(flag)) << flag;
    // An unknown group gives 0, the same flag as lgNone.
    EXPECT_EQ(LogGroupToFlag(static_cast<TLogGroupMessage>(10)), 0);
}

TEST(LogVocabulary, SwitchAndModeTables)
{
    EXPECT_EQ(SwitchNames.Ansi(psDebug), "DEBUG");
    EXPECT_EQ(SwitchNames.Ansi(psNoSplash), "NOSPLASH");
    EXPECT_EQ(SwitchNames.Ansi(psTeach), "TEACH");
    EXPECT_EQ(ModeNames.Wide(smWork), u"Рабочий");
    EXPECT_EQ(ModeNames.Wide(smInfo), u"Информация");
}

} // namespace

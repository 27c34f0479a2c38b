/*
 * Checks the text form of a task: five elements in fixed order, with no element around them, and
 * date-times as day.month.year hour.minute.second. Whole strings are compared, so a change in
 * order, padding or separators fails.
 */
#include "frames/aiTask.h"

#include <gtest/gtest.h>

namespace {

TEST(TAITask, ANewTaskHasZeroDateTimesAndEmptyTexts)
{
    const auto task = TAITask::Create(nullptr, 0);
    EXPECT_EQ(task->DateTimeStart(), 0.0);
    EXPECT_EQ(task->DateTimeEnd(), 0.0);
    // A date-time of zero is written out as the zero day of the count, not left empty.
    EXPECT_EQ(task->GetText(),
              u"<Name></Name><Title></Title><Description></Description>"
              u"<DateTimeStart>30.12.1899 00.00.00</DateTimeStart>"
              u"<DateTimeEnd>30.12.1899 00.00.00</DateTimeEnd>");
}

TEST(TAITask, TextFormCopiesTextsUnchangedAndWritesDateTimesWithFullStops)
{
    const auto task = TAITask::Create(nullptr, 0);
    task->SetName(u"Задача 1");
    task->SetTitle(u"a<b>c");
    task->SetDescription(u"x & \"y\"");
    task->SetDateTimeStart(EncodeDateTime({2026, 12, 14, 7, 21, 11, 0}));
    task->SetDateTimeEnd(EncodeDateTime({2026, 12, 15, 23, 5, 9, 0}));
    EXPECT_EQ(task->GetText(),
              u"<Name>Задача 1</Name><Title>a<b>c</Title><Description>x & \"y\"</Description>"
              u"<DateTimeStart>14.12.2026 07.21.11</DateTimeStart>"
              u"<DateTimeEnd>15.12.2026 23.05.09</DateTimeEnd>");
}

TEST(TAITask, TextFormDoesNotDependOnTheRegionalSettings)
{
    TFormatSettings american;
    american.ShortDateFormat = u"m/d/yyyy";
    american.LongTimeFormat = u"h:nn:ss AMPM";
    american.DateSeparator = u'/';
    american.TimeSeparator = u'-';
    PinFormatSettings(american);
    const auto task = TAITask::Create(nullptr, 0);
    // Day, month and hour below ten tell the forms apart: the pinned settings would put the month
    // first and leave out the padding.
    task->SetDateTimeStart(EncodeDateTime({2026, 1, 2, 3, 4, 5, 0}));
    const std::u16string text = task->GetText();
    // Undone before the check, since the text is already made and later tests must not see these
    // settings.
    UnpinFormatSettings();
    EXPECT_NE(text.find(u"<DateTimeStart>02.01.2026 03.04.05</DateTimeStart>"), std::u16string::npos);
}

} // namespace

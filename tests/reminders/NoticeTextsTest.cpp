// What the notices say: a task's title, comment and dates as the program
// writes them; the fallbacks for untitled tasks; controls and huge texts made
// harmless; the summary's count and first titles.
#include "reminders/NoticeTexts.h"

#include "PinnedMoment.h"
#include "ReminderTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The expected strings below spell these moments out, 02.03.2026 09:30:00 and 11:00:00, so a
// change here must be made there too.
const TDateTime kStart = EncodeDateTime({2026, 3, 2, 9, 30, 0, 0});
const TDateTime kEnd = EncodeDateTime({2026, 3, 2, 11, 0, 0, 0});

TEST(NoticeTexts, TaskNoticeSaysTitleCommentAndStartEnd)
{
    // Declared before the cases, so it is in place while they are built and lasts until the final
    // check.
    TPinnedSettings settings;
    struct TCase {
        const char* Meaning;
        TReminderTask Task;
        QString Summary;
        QString Body;
    };
    // The body is the comment, a line break and the dates; without a comment there is no leading
    // break. A title of one blank with an empty name falls through to the fixed word. The NUL is
    // added as a character of its own because a literal would end at it. In that last row the
    // comment's own line break turns into a blank, leaving just the one before the dates.
    const TCase cases[] = {
        {"title, comment, start and end", MakeReminderTask(7, u"Отчёт", kStart, kEnd, u"в отдел"), "Отчёт",
         "в отдел\n02.03.2026 09:30:00 – 02.03.2026 11:00:00"},
        {"no comment: the dates alone", MakeReminderTask(7, u"Отчёт", kStart, kEnd), "Отчёт",
         "02.03.2026 09:30:00 – 02.03.2026 11:00:00"},
        {"start equal to end: once", MakeReminderTask(7, u"Звонок", kStart, kStart), "Звонок",
         "02.03.2026 09:30:00"},
        {"midnight has no time, as in the task file", MakeReminderTask(7, u"День", EncodeDate(2026, 3, 2),
                                                                        EncodeDate(2026, 3, 3)),
         "День", "02.03.2026 – 03.03.2026"},
        {"no title: the name", {7, {u"name", u"", u"", kStart, kStart}}, "name", "02.03.2026 09:30:00"},
        {"neither: a word of its own", {7, {u" ", u"", u"", kStart, kStart}}, "Без названия",
         "02.03.2026 09:30:00"},
        {"controls become blanks", MakeReminderTask(7, std::u16string(u"a\tb") + u'\0' + u"c", kStart,
                                                    kStart, u"x\ny"),
         "a b c", "x y\n02.03.2026 09:30:00"},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Meaning);
        const TNotice notice = TaskNotice(row.Task);
        EXPECT_EQ(notice.Summary, row.Summary);
        EXPECT_EQ(notice.Body, row.Body);
        // Every row uses task 7, so the key has to come from the task and not from its texts.
        EXPECT_EQ(notice.Key, TReminderKey(7));
        EXPECT_TRUE(notice.OwnNotice);
    }
}

TEST(NoticeTexts, HugeTextsAreCutWithoutSplittingACharacter)
{
    // An emoji (two UTF-16 units) across the cut.
    std::u16string title(kNoticeTextChars - 1, u'a');
    // The emoji's first unit would be the last one kept and its second the first one dropped. Half
    // a pair is not valid UTF-16, so the whole character goes and the result is one unit shorter
    // than the limit.
    title += u"\U0001F600tail";
    const TNotice notice = TaskNotice(MakeReminderTask(1, title, kStart, kStart, std::u16string(100000, u'c')));
    EXPECT_EQ(notice.Summary, QString(kNoticeTextChars - 1, u'a') + u'…');
    // The first line of the body is the cut comment alone, as the dates follow after a line break.
    // The ellipsis comes on top of the limit.
    EXPECT_EQ(notice.Body.section(u'\n', 0, 0), QString(kNoticeTextChars, u'c') + u'…');
}

TEST(NoticeTexts, SummaryCountsAndNamesTheFirstTitles)
{
    struct TCase {
        const char* Meaning;
        int Count;
        TSummaryKind Kind;
        QString Summary;
        QString Body;
    };
    // The second row names three titles, so its text holds while kSummaryTitles is 3. With five
    // tasks, three are named and 5 - 3 = 2 go into the closing line. The kind changes the heading
    // only.
    const TCase cases[] = {
        {"one missed", 1, TSummaryKind::WhileClosed, "Пока программа была закрыта, начались задания: 1", "t1"},
        {"as many as are named", kSummaryTitles, TSummaryKind::WhileClosed,
         "Пока программа была закрыта, начались задания: 3", "t1\nt2\nt3"},
        {"more are counted", 5, TSummaryKind::AtOnce, "Начались задания: 5", "t1\nt2\nt3\nи ещё 2"},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Meaning);
        std::vector<TReminderTask> tasks;
        // Keys run from 101 and titles from t1. The title's number is a single character counted
        // up from '0', so Count must stay below 10.
        for (int index = 1; index <= row.Count; ++index)
            tasks.push_back(MakeReminderTask(100 + index, u"t" + std::u16string(1, u'0' + index), kStart, kEnd));
        const TNotice notice = SummaryNotice(tasks, row.Kind);
        EXPECT_EQ(notice.Summary, row.Summary);
        EXPECT_EQ(notice.Body, row.Body);
        EXPECT_EQ(notice.Key, TReminderKey(101)); // clicking it shows the first
        // This holds for the row with one task too: a summary of one is still a summary.
        EXPECT_FALSE(notice.OwnNotice);
    }
}

} // namespace

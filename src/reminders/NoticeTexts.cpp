/*
 * Turns tasks into notices: TaskNotice words the one for a single task, SummaryNotice the one for
 * several, and both take titles from TitleOf. A task's texts pass through OneLine first, so a line
 * break inside a title or comment never splits an item of the body. The body leaves as plain text;
 * EscapeMarkup is a separate step for the sender.
 */
#include "reminders/NoticeTexts.h"

#include "platform/DateTime.h"

#include <QStringList>

namespace {

// Controls become blanks (a task's texts are single lines; a NUL cannot even
// travel on the bus), and an over-long text is cut with an ellipsis.
QString OneLine(const std::u16string& AText)
{
    QString line = QString::fromStdU16String(AText);
    for (QChar& c : line)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = u' ';
    // A text of 1000 UTF-16 units stays whole; one of 1001 keeps 1000 and gains the ellipsis, or
    // keeps 999 when the cut would split a surrogate pair.
    if (line.size() > kNoticeTextChars) {
        int cut = kNoticeTextChars;
        if (line.at(cut - 1).isHighSurrogate()) --cut;
        line = line.left(cut) + u'…';
    }
    return line;
}

QString TitleOf(const TTaskFields& AFields)
{
    QString title = OneLine(AFields.Title).trimmed();
    if (title.isEmpty()) title = OneLine(AFields.Name).trimmed();
    return title.isEmpty() ? QStringLiteral("Без названия") : title;
}

QString DateText(TDateTime AValue) { return QString::fromStdU16String(DateTimeToStr(AValue)); }

QString StartEndText(const TTaskFields& AFields)
{
    const QString start = DateText(AFields.DateTimeStart);
    const QString end = DateText(AFields.DateTimeEnd);
    // Compared as printed, so two moments that read alike give one date.
    return start == end ? start : start + QStringLiteral(" – ") + end;
}

} // namespace

TNotice TaskNotice(const TReminderTask& ATask)
{
    QStringList body;
    if (const QString comment = OneLine(ATask.Fields.Description); !comment.trimmed().isEmpty()) body << comment;
    body << StartEndText(ATask.Fields);
    return {ATask.Key, TitleOf(ATask.Fields), body.join(u'\n'), true};
}

TNotice SummaryNotice(const std::vector<TReminderTask>& ATasks, TSummaryKind AKind)
{
    const int count = static_cast<int>(ATasks.size());
    const QString summary = AKind == TSummaryKind::WhileClosed
                                ? QStringLiteral("Пока программа была закрыта, начались задания: %1").arg(count)
                                : QStringLiteral("Начались задания: %1").arg(count);
    QStringList body;
    for (int index = 0; index < count && index < kSummaryTitles; ++index)
        body << TitleOf(ATasks[static_cast<std::size_t>(index)].Fields);
    // Five tasks give three titles and a last line that counts 2.
    if (count > kSummaryTitles) body << QStringLiteral("и ещё %1").arg(count - kSummaryTitles);
    std::optional<TReminderKey> first;
    if (!ATasks.empty()) first = ATasks.front().Key;
    return {first, summary, body.join(u'\n'), false};
}

QString EscapeMarkup(const QString& APlain) { return APlain.toHtmlEscaped(); }

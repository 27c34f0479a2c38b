#include "DateTimePicker.h"

#include <algorithm>
#include <cmath>

namespace {

// The day before 1 January 0001 and the day after 31 December 9999.
constexpr TDateTime kBeforeFirstDay = -693594.0;
constexpr TDateTime kAfterLastDay = 2958466.0;

bool InCalendar(TDateTime AValue)
{
    return std::isfinite(AValue) && AValue > kBeforeFirstDay && AValue < kAfterLastDay;
}

// The picker's own range: Qt's date editors stop at the year 100.
const QDate kFirstDate(100, 1, 1);
const QDate kLastDate(9999, 12, 31);

QDate DateOf(TDateTime AValue)
{
    if (!InCalendar(AValue)) return AValue > 0 ? kLastDate : kFirstDate;
    const TDateTimeParts parts = DecodeDateTime(AValue);
    return std::clamp(QDate(parts.Year, parts.Month, parts.Day), kFirstDate, kLastDate);
}

// The serial convention: before 30 December 1899 the time of day is the
// absolute fraction, so it is subtracted from the (negative) date.
TDateTime Combine(TDateTime ADate, TDateTime ATime)
{
    return ADate >= 0 ? ADate + ATime : ADate - ATime;
}

} // namespace

TDateTimePicker::TDateTimePicker(QWidget* AParent) : QDateEdit(AParent)
{
    setDateRange(kFirstDate, kLastDate);
    setDisplayFormat(QtDateFormat(FormatSettings()));
    setCalendarPopup(true);
    connect(this, &QDateEdit::dateChanged, this, &TDateTimePicker::DateEdited);
    SetDateTime(0);
}

void TDateTimePicker::SetDateTime(TDateTime AValue)
{
    FDateTime = AValue;
    FSetting = true;
    setDate(DateOf(AValue));
    FSetting = false;
}

void TDateTimePicker::DateEdited(QDate ADate)
{
    if (FSetting || !ADate.isValid()) return;
    TDateTime time = 0;
    if (InCalendar(FDateTime)) {
        const TDateTimeParts parts = DecodeDateTime(FDateTime);
        time = EncodeTime(parts.Hour, parts.Minute, parts.Second, parts.MilliSecond);
    }
    FDateTime = Combine(EncodeDate(ADate.year(), ADate.month(), ADate.day()), time);
}

QString QtDateFormat(const TFormatSettings& ASettings)
{
    QString result;
    for (const char16_t ch : ASettings.ShortDateFormat) {
        switch (ch) {
        case u'd': case u'D': result += u'd'; break;
        case u'm': case u'M': result += u'M'; break;
        case u'y': case u'Y': result += u'y'; break;
        default: {
            const QChar literal(ch == u'/' ? ASettings.DateSeparator : ch);
            // Letters would be read as fields; quoting keeps them literal.
            if (literal == u'\'') result += QStringLiteral("''");
            else if (literal.isLetter()) result += u'\'' + QString(literal) + u'\'';
            else result += literal;
        }
        }
    }
    return result;
}

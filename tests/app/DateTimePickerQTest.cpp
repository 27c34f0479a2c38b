// The date picker that holds a whole date-time: edits change the date only.
#include "app/DateTimePicker.h"
#include "platform/DateTime.h"
#include "platform/RegionalSettings.h"

#include "TestWorkspace.h"

#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// Parts left out are zero, so At(2026, 12, 14) is midnight. The result counts days from 30
// December 1899, with the time of day as the fraction.
TDateTime At(int AYear, int AMonth, int ADay, int AHour = 0, int AMinute = 0, int ASecond = 0, int AMSec = 0)
{
    return EncodeDateTime({AYear, AMonth, ADay, AHour, AMinute, ASecond, AMSec});
}

} // namespace

class DateTimePickerQTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TTestWorkspace> FDir;

private slots:
    void init()
    {
        FDir = std::make_unique<TTestWorkspace>();
    }
    void cleanup()
    {
        // Qt Test calls init and cleanup around each data row. Resetting here ends the old
        // workspace before the next one is built; the assignment in init alone would construct the
        // new one first.
        FDir.reset();
    }

    void editKeepsTimeOfDay_data()
    {
        QTest::addColumn<double>("held");
        QTest::addColumn<QDate>("picked");
        QTest::addColumn<double>("expected");
        QTest::newRow("09:30 to another year") << At(2026, 12, 14, 9, 30) << QDate(2027, 1, 5) << At(2027, 1, 5, 9, 30);
        QTest::newRow("milliseconds kept") << At(2026, 12, 14, 9, 30, 15, 250) << QDate(2026, 2, 28)
                                           << At(2026, 2, 28, 9, 30, 15, 250);
        QTest::newRow("midnight stays midnight") << At(2026, 12, 14) << QDate(2026, 12, 1) << At(2026, 12, 1);
        // Before 30 December 1899 the time of day is the fraction below the date.
        QTest::newRow("06:00 before 1899") << At(1899, 12, 29, 6) << QDate(1899, 12, 28) << -2.25;
        // The held value is -1.25: day -1 with a quarter day below it. 2 January 1900 is day 3, so
        // 06:00 there is 3.25. Merely adding the four days between the dates would give 2.75,
        // which is 18:00, so the fraction has to change direction when an edit crosses day zero.
        QTest::newRow("06:00 across 1899") << At(1899, 12, 29, 6) << QDate(1900, 1, 2) << 3.25;
        // This edit crosses day zero the other way, from a positive value to a negative one, and
        // lands on the earliest date the picker shows.
        QTest::newRow("first calendar day") << At(2005, 6, 4, 23, 59, 59) << QDate(100, 1, 1)
                                            << At(100, 1, 1, 23, 59, 59);
    }
    void editKeepsTimeOfDay()
    {
        QFETCH(double, held);
        QFETCH(QDate, picked);
        QFETCH(double, expected);
        TDateTimePicker picker;
        picker.SetDateTime(held);
        picker.setDate(picked); // what a pick in the calendar or a typed date does
        QCOMPARE(picker.date(), picked);
        // Compared with == because QCOMPARE on doubles allows a small difference, which could hide
        // a drifting time of day. Seventeen digits in the message are enough to tell any two
        // doubles apart.
        QVERIFY2(picker.DateTime() == expected, qPrintable(QString::number(picker.DateTime(), 'g', 17)));
    }

    void arrowKeyStepsTheDay()
    {
        TDateTimePicker picker;
        picker.SetDateTime(At(2026, 12, 31, 9, 30));
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        // The Down key steps whichever section is current. With the day chosen, 31 December
        // becomes the 30th, and the year and month stay.
        picker.setCurrentSection(QDateTimeEdit::DaySection);
        QTest::keyClick(&picker, Qt::Key_Down);
        QCOMPARE(picker.date(), QDate(2026, 12, 30));
        QVERIFY(picker.DateTime() == At(2026, 12, 30, 9, 30));
    }

    void setHoldsTheValueExactly_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QDate>("shown");
        QTest::newRow("with time") << At(2026, 12, 14, 7, 21, 11) << QDate(2026, 12, 14);
        QTest::newRow("zero") << 0.0 << QDate(1899, 12, 30);
        // Beyond the calendar: held unchanged, the nearest date shown.
        QTest::newRow("past 9999") << 3.0e6 << QDate(9999, 12, 31);
        // One calendar day too early: the shown date moves up to 1 January 100, while the held
        // value keeps its own day and its noon.
        QTest::newRow("before the year 100") << At(99, 12, 31, 12) << QDate(100, 1, 1);
        // 700000 days are about 1916 years, which reaches back past year 1 when counted from 1899.
        QTest::newRow("before year 1") << -7.0e5 << QDate(100, 1, 1);
        QTest::newRow("not a number") << std::nan("") << QDate(100, 1, 1);
    }
    void setHoldsTheValueExactly()
    {
        QFETCH(double, value);
        QFETCH(QDate, shown);
        TDateTimePicker picker;
        picker.SetDateTime(value);
        QCOMPARE(picker.date(), shown);
        // Compared as text because NaN is unequal even to itself. Seventeen significant digits
        // identify a double, so equal texts mean that the value was not rounded or clamped.
        QCOMPARE(QString::number(picker.DateTime(), 'g', 17), QString::number(value, 'g', 17));
    }

    void displayFollowsShortDateFormat_data()
    {
        QTest::addColumn<QString>("shortDate");
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QString>("qtFormat");
        // Months are "mm" in the regional format, but Qt reads "mm" as minutes, so they have to
        // become "MM".
        QTest::newRow("home") << "dd.mm.yyyy" << QChar(u'.') << "dd.MM.yyyy";
        // The slash is a placeholder here: both slashes give way to DateSeparator.
        QTest::newRow("separator stands for the regional one") << "yyyy/mm/dd" << QChar(u'-') << "yyyy-MM-dd";
        QTest::newRow("upper-case letters") << "D/M/YYYY" << QChar(u'/') << "d/M/yyyy";
        // A bare h would be the hour in a Qt format, so a letter used as separator has to be
        // quoted.
        QTest::newRow("letters as separator are literal") << "dd/mm/yyyy" << QChar(u'h') << "dd'h'MM'h'yyyy";
        // Qt writes a literal apostrophe as two in a row, so this separator is doubled, not quoted
        // like the letter.
        QTest::newRow("apostrophe as separator") << "dd/mm/yyyy" << QChar(u'\'') << "dd''MM''yyyy";
    }
    void displayFollowsShortDateFormat()
    {
        QFETCH(QString, shortDate);
        QFETCH(QChar, separator);
        QFETCH(QString, qtFormat);
        // Starts from complete settings and replaces just the two fields under test. They are
        // passed as an argument, so no pinned settings change.
        TFormatSettings settings = HomeFormatSettings();
        settings.ShortDateFormat = shortDate.toStdU16String();
        settings.DateSeparator = separator.unicode();
        QCOMPARE(QtDateFormat(settings), qtFormat);
    }

    void shownDateUsesPinnedFormat()
    {
        TDateTimePicker picker;
        // Day 4 and month 6 show both the order of the parts and their leading zeros.
        picker.SetDateTime(At(2005, 6, 4, 12));
        QCOMPARE(picker.text(), QStringLiteral("04.06.2005"));
    }
};

// Supplies main() with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(DateTimePickerQTest)
#include "DateTimePickerQTest.moc"

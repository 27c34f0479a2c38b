#pragma once
// A date picker that holds a whole date-time: it shows and edits the date
// only, and a date the user picks keeps the time of day of the held value.
#include "platform/DateTime.h"

#include <QDateEdit>

class TDateTimePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit TDateTimePicker(QWidget* AParent = nullptr);

    TDateTime DateTime() const { return FDateTime; }
    // Holds AValue exactly; a value outside the picker's calendar (years 100
    // to 9999) is held as well, and the picker then shows its nearest date.
    void SetDateTime(TDateTime AValue);

protected:
    // Tab leaves the picker, as the tab order says; the arrow keys move
    // between the day, month and year.
    bool focusNextPrevChild(bool ANext) override { return QWidget::focusNextPrevChild(ANext); }

private:
    void DateEdited(QDate ADate);

    TDateTime FDateTime = 0;
    bool FSetting = false; // the shown date is being set from FDateTime
};

// The regional short date format (d, m, y letters, '/' the date separator)
// in the pattern letters of Qt's date formats.
QString QtDateFormat(const TFormatSettings& ASettings);

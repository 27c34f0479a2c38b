#pragma once
// "Напоминания": the reminders' settings as the user sets them: on or off,
// how many minutes before a task's start, and the start at login. It only
// shows and takes the values; the caller keeps them (SaveReminderSettings).
#include "reminders/ReminderSettings.h"

#include <QDialog>
#include <QString>

#include <string>

class QCheckBox;
class QSpinBox;

class TRemindersDialog : public QDialog {
    Q_OBJECT
public:
    explicit TRemindersDialog(const TReminderSettings& AValues, QWidget* AOwner = nullptr);

    TReminderSettings Values() const;

    QCheckBox* cbEnabled;
    QSpinBox* seMinutesBefore;
    QCheckBox* cbStartAtLogin;
};

// Keeps AValues in the program's settings file and writes or removes the
// autostart entry for AProgram; the answer is why the entry could not be
// written or removed, empty when all went well.
QString SaveReminderSettings(const TReminderSettings& AValues, const std::string& AProgram);

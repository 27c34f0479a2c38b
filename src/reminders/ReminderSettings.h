#pragma once
// The reminders' settings in the program's settings file (QSettings).
#include <QSettings>

inline constexpr const char* kRemindersEnabledKey = "Reminders/Enabled";
inline constexpr const char* kRemindersMinutesBeforeKey = "Reminders/MinutesBefore";
inline constexpr const char* kRemindersStartAtLoginKey = "Reminders/StartAtLogin";

// A week: further ahead a reminder is no longer one.
inline constexpr int kMaxMinutesBefore = 7 * 24 * 60;

struct TReminderSettings {
    bool Enabled = true;
    int MinutesBefore = 0;
    bool StartAtLogin = false;
    bool operator==(const TReminderSettings&) const = default;
};

// A value that does not read (a hand-edited file) gives the default; minutes
// are clamped to 0..kMaxMinutesBefore.
TReminderSettings ReadReminderSettings(const QSettings& ASettings);
void WriteReminderSettings(QSettings& ASettings, const TReminderSettings& AValues);

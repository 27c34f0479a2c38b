/*
 * Turns QSettings entries into reminder settings and back, reading through text because an INI
 * file hands back strings, with every fallback taken from a default-constructed TReminderSettings.
 */
#include "reminders/ReminderSettings.h"

#include <QString>

#include <algorithm>

namespace {

// The words a person writes for yes and no; anything else is the default.
bool ReadSwitch(const QSettings& ASettings, const char* AKey, bool ADefault)
{
    const QVariant value = ASettings.value(QString::fromLatin1(AKey));
    // A bool set in this session can still come back typed, while one reloaded from an INI file is
    // text.
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    const QString text = value.toString().trimmed().toLower();
    if (text == u"true" || text == u"1" || text == u"yes" || text == u"on") return true;
    if (text == u"false" || text == u"0" || text == u"no" || text == u"off") return false;
    return ADefault;
}

int ReadMinutes(const QSettings& ASettings)
{
    bool ok = false;
    // Parsed as 64 bits so that a number too big for int still reads and is clamped: 3000000000
    // gives 10080 and -5 gives 0, while "abc" or a missing key gives the default.
    const qlonglong minutes = ASettings.value(QString::fromLatin1(kRemindersMinutesBeforeKey)).toString().trimmed().toLongLong(&ok);
    if (!ok) return TReminderSettings{}.MinutesBefore;
    return static_cast<int>(std::clamp<qlonglong>(minutes, 0, kMaxMinutesBefore));
}

} // namespace

TReminderSettings ReadReminderSettings(const QSettings& ASettings)
{
    const TReminderSettings defaults;
    return {ReadSwitch(ASettings, kRemindersEnabledKey, defaults.Enabled), ReadMinutes(ASettings),
            ReadSwitch(ASettings, kRemindersStartAtLoginKey, defaults.StartAtLogin)};
}

void WriteReminderSettings(QSettings& ASettings, const TReminderSettings& AValues)
{
    ASettings.setValue(QString::fromLatin1(kRemindersEnabledKey), AValues.Enabled);
    // Stored as given; the range is applied on reading.
    ASettings.setValue(QString::fromLatin1(kRemindersMinutesBeforeKey), AValues.MinutesBefore);
    ASettings.setValue(QString::fromLatin1(kRemindersStartAtLoginKey), AValues.StartAtLogin);
}

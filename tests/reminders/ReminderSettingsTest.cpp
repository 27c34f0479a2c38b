// The reminders' settings: their defaults, what they read from a file edited
// by hand, and that what is written reads back.
#include "reminders/ReminderSettings.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

TReminderSettings ReadFrom(const TempDir& ADir, const std::string& AText)
{
    const std::filesystem::path file = ADir / "ZM_Tasks.conf";
    // Opening truncates, so nothing of the previous row remains under the shared name. The
    // temporary stream closes at the end of the statement, which puts the text on disk before
    // QSettings opens the file.
    std::ofstream(file) << AText;
    return ReadReminderSettings(QSettings(QString::fromStdString(file.string()), QSettings::IniFormat));
}

TEST(ReminderSettings, HandWrittenValuesReadOrFallBackToTheDefaults)
{
    TempDir dir;
    struct TCase {
        const char* Meaning;
        const char* Text;
        TReminderSettings Expected;
    };
    // Unreadable minutes fall back to 0, while readable ones are brought into range: -5 becomes 0.
    // 99999999999 does not fit 32 bits, yet must end at kMaxMinutesBefore and not at the default.
    const TCase cases[] = {
        {"nothing written: on, at the start, no autostart", "", {true, 0, false}},
        {"all three set", "[Reminders]\nEnabled=false\nMinutesBefore=15\nStartAtLogin=true\n", {false, 15, true}},
        {"words for yes and no", "[Reminders]\nEnabled=Off\nStartAtLogin= yes \n", {false, 0, true}},
        {"unreadable switches and minutes: defaults",
         "[Reminders]\nEnabled=maybe\nMinutesBefore=soon\nStartAtLogin=2\n", {true, 0, false}},
        {"negative minutes: at the start", "[Reminders]\nMinutesBefore=-5\n", {true, 0, false}},
        {"too many minutes: a week", "[Reminders]\nMinutesBefore=99999999999\n", {true, kMaxMinutesBefore, false}},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Meaning);
        EXPECT_EQ(ReadFrom(dir, row.Text), row.Expected);
    }
}

TEST(ReminderSettings, WrittenValuesReadBack)
{
    TempDir dir;
    const QString file = QString::fromStdString((dir / "ZM_Tasks.conf").string());
    // Each value differs from its default, so one that was not written or not read back shows up.
    const TReminderSettings values{false, 30, true};
    {
        // The inner scope destroys this QSettings, which writes its pending changes to the file
        // before the second one reads it.
        QSettings settings(file, QSettings::IniFormat);
        WriteReminderSettings(settings, values);
    }
    EXPECT_EQ(ReadReminderSettings(QSettings(file, QSettings::IniFormat)), values);
}

} // namespace

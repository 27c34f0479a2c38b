// The sync keys of the settings file, and which addresses are taken.
#include "caldav/SyncSettings.h"

#include "TempDir.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace {

TEST(SyncSettingsTest, ReadsWhatWasWrittenAndDefaultsForTheRest)
{
    TempDir dir;
    QSettings settings(QString::fromStdString((dir / "ZM_Tasks.conf").string()), QSettings::IniFormat);
    const TSyncSettings none = ReadSyncSettings(settings);
    EXPECT_FALSE(none.Enabled());
    EXPECT_EQ(none.IntervalMinutes, kDefaultSyncIntervalMinutes);

    const TSyncSettings value{QStringLiteral("https://dav.example/u/tasks/"), QStringLiteral("пользователь"), 0};
    WriteSyncSettings(settings, value);
    EXPECT_EQ(ReadSyncSettings(settings), value);
    EXPECT_TRUE(ReadSyncSettings(settings).Enabled());
    EXPECT_FALSE(settings.allKeys().join(u' ').contains(QStringLiteral("Password"), Qt::CaseInsensitive));

    for (const QVariant& interval : {QVariant(-1), QVariant(kLongestSyncIntervalMinutes + 1), QVariant(QStringLiteral("abc"))}) {
        settings.setValue(kSyncIntervalKey, interval);
        EXPECT_EQ(ReadSyncSettings(settings).IntervalMinutes, kDefaultSyncIntervalMinutes) << interval.toString().toStdString();
    }
}

TEST(SyncSettingsTest, TakesHttpAddressesWithoutPasswords)
{
    const struct {
        const char* Meaning;
        const char* Url;
        bool Taken;
    } cases[] = {
        {"https", "https://dav.example/remote.php/dav/calendars/u/tasks/", true},
        {"http on a port, no slash", "http://127.0.0.1:5232/u/tasks", true},
        {"a user in the address", "https://u@dav.example/u/tasks/", true},
        {"empty", "  ", false},
        {"not an address", "dav example", false},
        {"another scheme", "ftp://dav.example/u/tasks/", false},
        {"no host", "https:///u/tasks/", false},
        {"a password in the address", "https://u:secret@dav.example/u/tasks/", false},
    };
    for (const auto& row : cases)
        EXPECT_EQ(SyncUrlProblem(QString::fromUtf8(row.Url)).isEmpty(), row.Taken) << row.Meaning;
    EXPECT_FALSE(SyncUrlProblem(QStringLiteral("https://u:secret@dav.example/")).contains(QStringLiteral("secret")));

    EXPECT_EQ(CollectionUrl(QStringLiteral(" http://u@h:5232/u/tasks ")), QUrl(QStringLiteral("http://h:5232/u/tasks/")));
}

} // namespace

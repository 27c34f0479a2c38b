#pragma once
// Where the tasks are synced to: the sync keys of the program's settings file
// (the same QSettings file as the window's placement), read and written in
// one place so the window's settings dialog and the sync engine agree. The
// password is not among them: it lives in the secret store (SecretStore.h).
#include <QString>
#include <QUrl>

class QSettings;

inline constexpr const char* kSyncUrlKey = "Sync/Url";
inline constexpr const char* kSyncUserKey = "Sync/User";
inline constexpr const char* kSyncIntervalKey = "Sync/IntervalMinutes";

inline constexpr int kDefaultSyncIntervalMinutes = 15;
inline constexpr int kLongestSyncIntervalMinutes = 24 * 60;

struct TSyncSettings {
    QString Url;  // the task collection; sync is off while it is empty
    QString User; // empty: the server is asked without authentication
    // Minutes between syncs while the program runs; 0 syncs only at start,
    // after saves and on demand.
    int IntervalMinutes = kDefaultSyncIntervalMinutes;

    bool Enabled() const { return !Url.trimmed().isEmpty(); }
    bool operator==(const TSyncSettings&) const = default;
};

// Missing or unreadable values read as their defaults; an interval outside
// 0 .. kLongestSyncIntervalMinutes reads as the default.
TSyncSettings ReadSyncSettings(const QSettings& ASettings);
void WriteSyncSettings(QSettings& ASettings, const TSyncSettings& AValue);

// Why AUrl cannot be a collection's address, in the user's words; empty when
// it can. Only http and https with a host are taken, and a password written
// into the address is refused, since the settings file would keep it.
QString SyncUrlProblem(const QString& AUrl);
// The collection's address as requests use it: trimmed, with its path ending
// in "/", without user information.
QUrl CollectionUrl(const QString& AUrl);

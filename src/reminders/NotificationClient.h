#pragma once
// The desktop's notification service (org.freedesktop.Notifications on the
// session bus) as a sink of notices, and the user's answers to them handed on
// as actions on their tasks.
//
// Nothing here waits: every call is asynchronous, with a bounded timeout. The
// server's capabilities are asked once per server; notices wait in a short
// queue for that answer. When it does not come (no service, a hung one), the
// notices that the question was asked for are dropped, and those that came
// meanwhile ask again. No bus at all drops every notice at once.
//
// Only the owner of the service's name is listened to, and only for the
// notices this client showed.
#include "reminders/Notice.h"
#include "reminders/ReminderActions.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>

#include <deque>
#include <map>

inline constexpr const char* kNotificationsService = "org.freedesktop.Notifications";
inline constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";
inline constexpr const char* kNotificationsInterface = "org.freedesktop.Notifications";

// The action keys of a task's notice.
inline constexpr const char* kDefaultAction = "default";
inline constexpr const char* kPostponeHourAction = "postpone-hour";
inline constexpr const char* kPostponeDayAction = "postpone-day";

inline constexpr int kNotificationCallTimeoutMs = 5000;
// Notices kept while the server's capabilities are asked.
inline constexpr std::size_t kWaitingNotices = 32;
// Notices remembered for their answers; the oldest is forgotten first.
inline constexpr std::size_t kRememberedNotices = 256;

class TNotificationClient : public QObject, public INoticeSink {
    Q_OBJECT
public:
    // AActions receives the user's answers; it outlives the client.
    TNotificationClient(const QDBusConnection& ABus, IReminderActions& AActions,
                        int ACallTimeoutMs = kNotificationCallTimeoutMs, QObject* AParent = nullptr);

    void Show(const TNotice& ANotice) override;
    void Withdraw(TReminderKey AKey) override;

private slots:
    void OnActionInvoked(uint AId, const QString& AAction);
    void OnNotificationClosed(uint AId, uint AReason);
    void OnServerChanged();

private:
    enum class TServer { Unknown, Asking, Known };

    void AskCapabilities();
    void OnNoAnswer(quint64 AAskedFor);
    void OnCapabilities(const QStringList& ACapabilities);
    void Send(const TNotice& ANotice);
    void Close(uint AId);
    void Remember(uint AId, TReminderKey AKey, quint64 ASent);
    void Forget(uint AId);

    QDBusConnection FBus;
    IReminderActions& FActions;
    const int FCallTimeoutMs;
    QDBusServiceWatcher FWatcher;

    TServer FServer = TServer::Unknown;
    quint64 FServerGeneration = 0; // answers from an earlier server are ignored
    bool FMarkup = false;
    struct TWaiting {
        quint64 Number;
        TNotice Notice;
    };
    std::deque<TWaiting> FWaiting;
    quint64 FQueued = 0;

    std::map<uint, TReminderKey> FTaskOfNotice;
    std::map<TReminderKey, uint> FNoticeOfTask;
    // The latest Show for each task, so an older answer never replaces a newer notice.
    std::map<TReminderKey, quint64> FLatestSend;
    // The id a withdrawal closed while a replacement was on its way: the
    // replacement's reply brings the same id back, which is closed already.
    std::map<TReminderKey, uint> FClosedOnItsWay;
    quint64 FSends = 0;
};
